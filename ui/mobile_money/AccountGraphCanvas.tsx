// The drawing area of an account network: one graph-library instance that
// shows the given elements, lays them out again whenever the elements change
// and runs a newly chosen layout 50 ms after the choice. Above the renderer's
// element limit (or as the renderer setting says) WebGL draws instead, with
// the same colours, sizes and layouts (computed on a worker); WebGL that
// cannot start says so and the canvas draws. Everything else (menus,
// tooltips, selection) is the caller's, through `onReady` on the canvas,
// `events` on WebGL and, for both, the drawing's handle through `onGraph`.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import type { Core, ElementDefinition, LayoutOptions, StylesheetJson } from 'cytoscape';
import {
  addInBatches, chooseRenderer, layoutOnWorker, rendererSetting, useCytoscape, useWebglRenderer, webglAvailable, drawsLean, layoutOnWorkerFor,
  type GraphRendererEvents, type Position, type RendererKind, type RunningLayout,
} from '../graphs';
import { accountRenderElements, workerLayout, type AccountLook } from './accountGraphRender';
import { canvasAccountGraph, webglAccountGraph, type AccountGraphHandle } from './accountGraphHandle';
import { buildGraphLayout, type GraphLayoutSettings } from './graphLayout';

// Above this many elements they are added a batch at a time, so the window keeps painting.
const BATCH_ELEMENTS = 3000;

export interface AccountGraphCanvasProps {
  elements: readonly ElementDefinition[];
  stylesheet: StylesheetJson;
  /** The stylesheet's colours as WebGL reads them. */
  look: AccountLook;
  /** One of `graphLayoutOptions` (an unknown id lays out force-directed). */
  layout: string;
  layoutSettings?: GraphLayoutSettings;
  background: string;
  height: number | string;
  /** Runs once with the new canvas instance: attach event handlers here. */
  onReady?: (cy: Core) => void;
  /** The pointer on the WebGL drawing. */
  events?: GraphRendererEvents;
  /** The drawing's handle, whichever renderer draws; null while there is none. */
  onGraph?: (graph: AccountGraphHandle | null) => void;
  /** Runs after each layout has placed the nodes. */
  onLayoutDone?: () => void;
  className?: string;
  testId?: string;
}

export interface AccountLayoutJob {
  stop: () => void;
}

/**
 * Runs a layout of `buildGraphLayout` on the instance. A large force-directed
 * layout is computed on a worker and the positions applied when it answers.
 */
export function runAccountLayout(cy: Core, layoutId: string, settings: GraphLayoutSettings = {}, done?: () => void): AccountLayoutJob {
  const options = buildGraphLayout(layoutId, settings);
  if (layoutOnWorkerFor(options.name, cy.nodes().length, true)) {
    const { animate: _a, animationDuration: _d, fit: _f, padding: _p, ...rest } = options;
    // A large network's ForceAtlas2 frames are drawn as they come, the first one framed.
    let framed = false;
    const draw = (positions: Map<string, Position>) => {
      if (cy.destroyed()) return;
      cy.batch(() => cy.nodes().forEach((n) => {
        const p = positions.get(n.id());
        if (p) n.position(p);
      }));
      if (!framed && (settings.fit ?? true)) cy.fit(undefined, settings.margin ?? 50);
      framed = true;
    };
    const job = layoutOnWorker({
      nodes: cy.nodes().map((n) => ({ id: n.id(), ...n.position(), size: n.width() })),
      edges: cy.edges().map((e) => ({ source: e.source().id(), target: e.target().id() })),
      options: { ...rest, randomize: true },
      box: { width: cy.width(), height: cy.height() },
    }, undefined, draw);
    job.done
      .then((positions) => {
        if (cy.destroyed()) return;
        framed = false;
        draw(positions);
        done?.();
      })
      .catch(() => {});
    return { stop: job.cancel };
  }
  const layout = cy.layout(options as unknown as LayoutOptions);
  if (done) layout.one('layoutstop', done);
  layout.run();
  return { stop: () => layout.stop() };
}

// Above this many elements a drawing moves without its links and labels while panned.

export function AccountGraphCanvas(props: AccountGraphCanvasProps) {
  const [kind, setKind] = useState<RendererKind>(() => chooseRenderer(props.elements.length, rendererSetting(), webglAvailable()));
  const [fallback, setFallback] = useState<string | null>(null);
  const onFail = useCallback((message: string) => {
    setFallback(message);
    setKind('canvas');
  }, []);
  const style: CSSProperties = { position: 'relative', width: '100%', height: props.height, background: props.background };
  return (
    <div className={props.className} style={style} data-testid={props.testId} data-renderer={kind}>
      {kind === 'webgl' ? <WebglAccountGraph {...props} onFail={onFail} /> : <CanvasAccountGraph {...props} />}
      {fallback && <div className="mm-graph-message" role="status">{fallback}</div>}
    </div>
  );
}

function CanvasAccountGraph(props: AccountGraphCanvasProps) {
  const { elements, stylesheet, layout, layoutSettings, onReady, onLayoutDone, onGraph } = props;
  const container = useRef<HTMLDivElement>(null);
  const large = elements.length > BATCH_ELEMENTS;
  const optionsRef = useRef({ style: stylesheet, wheelSensitivity: 0.3, minZoom: 0.02, maxZoom: 3, hideEdgesOnViewport: large, textureOnViewport: large });
  const { cy, error } = useCytoscape(container, optionsRef.current, onReady);
  const graphRef = useRef(onGraph);
  graphRef.current = onGraph;
  useEffect(() => {
    if (!cy) return;
    graphRef.current?.(canvasAccountGraph(cy, (id, settings) => {
      job.current?.stop();
      job.current = runAccountLayout(cy, id, settings);
    }));
    return () => graphRef.current?.(null);
  }, [cy]);

  const settingsRef = useRef(layoutSettings);
  settingsRef.current = layoutSettings;
  const doneRef = useRef(onLayoutDone);
  doneRef.current = onLayoutDone;
  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  const job = useRef<AccountLayoutJob | null>(null);

  const relayout = (c: Core) => {
    job.current?.stop();
    job.current = runAccountLayout(c, layoutRef.current, settingsRef.current, () => doneRef.current?.());
  };

  useEffect(() => {
    if (cy) cy.style(stylesheet);
  }, [cy, stylesheet]);

  // New elements: replace the drawing and lay it out again.
  useEffect(() => {
    if (!cy) return;
    job.current?.stop();
    cy.elements().remove();
    const cols = Math.max(1, Math.ceil(Math.sqrt(elements.length)));
    const spread = elements.map((el, i) =>
      el.group === 'nodes' && !el.position ? { ...el, position: { x: (i % cols) * 70, y: Math.floor(i / cols) * 70 } } : el);
    if (spread.length <= BATCH_ELEMENTS) {
      cy.add(spread as ElementDefinition[]);
      relayout(cy);
      return;
    }
    return addInBatches(cy, spread, 800, 30, () => relayout(cy));
    // The layout choice is read through its ref; a change of it alone is the next effect's.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cy, elements]);

  // A new layout choice alone: run it shortly after, once the choice has settled.
  const firstLayout = useRef(true);
  useEffect(() => {
    if (firstLayout.current) {
      firstLayout.current = false;
      return;
    }
    if (!cy) return;
    const t = setTimeout(() => relayout(cy), 50);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [layout]);

  // The canvas follows its container's size.
  useEffect(() => {
    const el = container.current;
    if (!cy || !el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => cy.resize());
    ro.observe(el);
    return () => ro.disconnect();
  }, [cy]);

  useEffect(() => () => job.current?.stop(), []);

  return (
    <>
      <div ref={container} style={{ position: 'absolute', inset: 0 }} />
      {error && <div className="mm-graph-error" role="alert">Graph could not be drawn: {error}</div>}
    </>
  );
}

function WebglAccountGraph(props: AccountGraphCanvasProps & { onFail: (message: string) => void }) {
  const { elements, look, layout, layoutSettings, onLayoutDone, onGraph, onFail } = props;
  const container = useRef<HTMLDivElement>(null);
  const job = useRef<RunningLayout | null>(null);
  const stop = useCallback(() => {
    job.current?.cancel();
    job.current = null;
  }, []);
  const [lean] = useState(() => drawsLean(elements.length));
  const gl = useWebglRenderer(container, true, props.events ?? {}, onFail, lean, stop);
  const drawn = useMemo(() => accountRenderElements(elements, look), [elements, look]);

  const settingsRef = useRef(layoutSettings);
  settingsRef.current = layoutSettings;
  const doneRef = useRef(onLayoutDone);
  doneRef.current = onLayoutDone;
  const drawnRef = useRef(drawn);
  drawnRef.current = drawn;
  // The library's layouts, each computed on a worker and placed when it answers.
  const relayout = useCallback((layoutId: string, settings: GraphLayoutSettings = {}) => {
    if (!gl) return;
    stop();
    const drawnNow = gl.layoutInput();
    if (drawnNow.nodes.length === 0) return;
    // A large network's ForceAtlas2 frames are drawn as they come, the first one framed.
    let frames = 0;
    const running = layoutOnWorker({
      ...drawnNow,
      edges: drawnRef.current.edges.map((e) => ({ source: e.source, target: e.target })),
      options: workerLayout(buildGraphLayout(layoutId, settings)),
    }, undefined, (p) => {
      if (job.current === running) gl.place(p, frames++ === 0 && (settings.fit ?? true), true);
    });
    job.current = running;
    running.done
      .then((p) => {
        if (job.current !== running) return;
        job.current = null;
        gl.place(p, settings.fit ?? true);
        doneRef.current?.();
      })
      .catch(() => {
        // A failed layout leaves the nodes where its last frame put them, with their links.
        if (job.current !== running) return;
        job.current = null;
        gl.place(gl.positions(), false);
      });
  }, [gl, stop]);

  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  // New elements: replace the drawing and lay it out again, as on the canvas.
  useEffect(() => {
    if (!gl) return;
    const cols = Math.max(1, Math.ceil(Math.sqrt(drawn.nodes.length)));
    const at = new Map<string, Position>(drawn.nodes.map((n, i) => [n.id, { x: (i % cols) * 70, y: Math.floor(i / cols) * 70 }]));
    // The layout starts at once: a large network waits for it without its links.
    gl.draw(drawn.nodes, drawn.edges, at, true);
    gl.fit();
    relayout(layoutRef.current, settingsRef.current);
  }, [gl, drawn, relayout]);

  // A new layout choice alone: run it shortly after, once the choice has settled.
  const firstLayout = useRef(true);
  useEffect(() => {
    if (firstLayout.current) {
      firstLayout.current = false;
      return;
    }
    const t = setTimeout(() => relayout(layout, settingsRef.current), 50);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [layout]);

  const graphRef = useRef(onGraph);
  graphRef.current = onGraph;
  useEffect(() => {
    if (!gl) return;
    graphRef.current?.(webglAccountGraph(gl, elements, drawn, relayout));
  }, [gl, elements, drawn, relayout]);
  useEffect(() => () => graphRef.current?.(null), []);

  return <div ref={container} style={{ position: 'absolute', inset: 0 }} />;
}

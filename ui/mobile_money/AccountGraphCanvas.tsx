// The drawing area of an account network: one graph-library instance that
// shows the given elements, lays them out again whenever the elements change
// and runs a newly chosen layout 50 ms after the choice. Everything else
// (menus, tooltips, selection) is the caller's, through `onReady`.
import { useEffect, useRef, type CSSProperties } from 'react';
import type { Core, ElementDefinition, LayoutOptions, StylesheetJson } from 'cytoscape';
import { addInBatches, layoutOnWorker, useCytoscape, WORKER_LAYOUT_NODES } from '../graphs';
import { buildGraphLayout, type GraphLayoutSettings } from './graphLayout';

// Above this many elements they are added a batch at a time, so the window keeps painting.
const BATCH_ELEMENTS = 3000;

export interface AccountGraphCanvasProps {
  elements: readonly ElementDefinition[];
  stylesheet: StylesheetJson;
  /** One of `graphLayoutOptions` (an unknown id lays out force-directed). */
  layout: string;
  layoutSettings?: GraphLayoutSettings;
  background: string;
  height: number | string;
  /** Runs once with the new instance: attach event handlers here. */
  onReady?: (cy: Core) => void;
  /** Runs after each layout has placed the nodes. */
  onLayoutDone?: (cy: Core) => void;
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
  if (options.name === 'cose' && cy.nodes().length > WORKER_LAYOUT_NODES) {
    const { animate: _a, animationDuration: _d, fit: _f, padding: _p, ...rest } = options;
    const job = layoutOnWorker({
      nodes: cy.nodes().map((n) => ({ id: n.id(), ...n.position() })),
      edges: cy.edges().map((e) => ({ source: e.source().id(), target: e.target().id() })),
      options: { ...rest, randomize: true },
    });
    job.done
      .then((positions) => {
        if (cy.destroyed()) return;
        cy.batch(() => cy.nodes().forEach((n) => {
          const p = positions.get(n.id());
          if (p) n.position(p);
        }));
        if (settings.fit ?? true) cy.fit(undefined, settings.margin ?? 50);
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

export function AccountGraphCanvas(props: AccountGraphCanvasProps) {
  const { elements, stylesheet, layout, layoutSettings, background, height, onReady, onLayoutDone, className, testId } = props;
  const container = useRef<HTMLDivElement>(null);
  const large = elements.length > BATCH_ELEMENTS;
  const optionsRef = useRef({ style: stylesheet, wheelSensitivity: 0.3, minZoom: 0.02, maxZoom: 3, hideEdgesOnViewport: large, textureOnViewport: large });
  const { cy, error } = useCytoscape(container, optionsRef.current, onReady);

  const settingsRef = useRef(layoutSettings);
  settingsRef.current = layoutSettings;
  const doneRef = useRef(onLayoutDone);
  doneRef.current = onLayoutDone;
  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  const job = useRef<AccountLayoutJob | null>(null);

  const relayout = (c: Core) => {
    job.current?.stop();
    job.current = runAccountLayout(c, layoutRef.current, settingsRef.current, () => doneRef.current?.(c));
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

  const style: CSSProperties = { position: 'relative', width: '100%', height, background };
  return (
    <div className={className} style={style} data-testid={testId}>
      <div ref={container} style={{ position: 'absolute', inset: 0 }} />
      {error && <div className="mm-graph-error" role="alert">Graph could not be drawn: {error}</div>}
    </div>
  );
}

// The call network drawn through WebGL: the renderer, the drawn elements
// with their remembered positions, and the layouts, each computed on a
// worker (the radial one here). A settled layout's positions go to the CDR
// store in one write, as on the canvas. WebGL that cannot start calls
// `onFail`, and the view draws on the canvas instead.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type { DrawnElements } from './cdrGraphElements';
import { cdrRenderElements } from './cdrRenderElements';
import { layoutOptions, radialPositions, radialPositionSteps, type Position } from './graphLayouts';
import type { GraphRendererEvents } from './graphRenderer';
import { layoutOnWorker, packGraphSteps, type LayoutRequest, type PackedGraph, type RunningLayout } from './layoutOnWorker';
import { FORCE_LAYOUT, workerLayoutFor } from './graphLimits';
import type { CdrGraphSource } from './useCdrGraphSource';
import { useWebglRenderer } from './useWebglRenderer';
import { markSpan } from './graphMarks';
import { messageTurn, runSliced, runToEnd, type Steps } from '../base/slicedWork';
import { takeLayoutAhead, type LayoutTaken } from './cdrElementsAhead';

/** A layout asked for ahead of its drawing: its graph (packed in slices) and the drawing's end. */
interface LayoutAhead {
  elements: DrawnElements;
  nodes: LayoutRequest['nodes'];
  edges: LayoutRequest['edges'];
  packed: PackedGraph | null;
  drawn: Promise<void>;
  /** The layout started with the elements, before the view opened. */
  taken?: LayoutTaken | null;
}

/**
 * Resolves once the drawing just made is on screen (two animation frames), or
 * after a second in a window that draws no frames (hidden): a
 * layout that was ready first shows its frame after the first drawing, not
 * in the paint that brings it.
 */
function presented(): Promise<void> {
  return new Promise<void>((resolve) => {
    const late = setTimeout(resolve, 1000);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      clearTimeout(late);
      resolve();
    }));
  });
}

/** Longest stretch of a large graph's rebuild before the page gets a turn. */
const SLICE_MS = 10;

export function useCdrWebglGraph(o: {
  container: RefObject<HTMLDivElement | null>;
  enabled: boolean;
  elements: DrawnElements;
  srcRef: RefObject<CdrGraphSource>;
  isLoading: boolean;
  events: GraphRendererEvents;
  onFail: (message: string) => void;
  /** A large graph: it moves without its links and labels. */
  lean: boolean;
}) {
  const { container, enabled, elements, srcRef, isLoading, lean } = o;
  const job = useRef<RunningLayout | null>(null);
  // A large graph's links coming back in slices at a layout's end.
  const settling = useRef<AbortController | null>(null);
  const stopJob = useCallback(() => {
    job.current?.cancel();
    job.current = null;
    settling.current?.abort();
    settling.current = null;
  }, []);
  const gl = useWebglRenderer(container, enabled, o.events, o.onFail, lean, stopJob);

  const elementsRef = useRef(elements);
  elementsRef.current = elements;
  const layoutRan = useRef(false);
  const [busyLayout, setBusyLayout] = useState<string | null>(null);
  const runLayout = useCallback((layoutName: string, ahead?: LayoutAhead) => {
    if (!gl) return;
    job.current?.cancel();
    job.current = null;
    settling.current?.abort();
    settling.current = null;
    setBusyLayout(null);
    const els = ahead?.elements ?? elementsRef.current;
    if (els.nodes.length === 0) return;
    layoutRan.current = true;
    const settle = (positions: Map<string, Position>) => {
      gl.place(positions, true);
      srcRef.current.setNodePositions(gl.positions());
    };
    let name = layoutName;
    if (name === 'radial') {
      const positions = radialPositions(els.nodes.map((n) => n.data), els.edges.map((e) => e.data));
      if (positions) return settle(positions);
      name = 'circle';
    }
    const roots = els.nodes.filter((n) => n.data.isAPartyNode).map((n) => n.data.id);
    const options = name === 'circle' ? { name: 'circle', padding: 50 } : layoutOptions(name, srcRef.current.filesToAnalyze.length, roots);
    // Asked ahead of its drawing, the layout is told once the drawing is there (one render of the view for both).
    if (!ahead) setBusyLayout(`Laying out ${els.nodes.length} nodes...`);
    // A large graph's frames are drawn as they come (ForceAtlas2), the first one framed; a layout asked
    // ahead of its drawing keeps the last frame until the drawing is there.
    let frames = 0;
    let drawn = !ahead;
    let waiting: Map<string, Position> | null = null;
    const request = ahead
      ? { nodes: ahead.nodes, edges: ahead.edges, box: gl.layoutInput().box, options }
      : { ...gl.layoutInput(), edges: els.edges.map((e) => ({ source: e.data.source, target: e.data.target })), options };
    const onFrame = (positions: Map<string, Position>) => {
      if (job.current !== running) return;
      if (drawn) gl.place(positions, frames++ === 0, true);
      else waiting = positions;
    };
    const running = ahead?.taken ? ahead.taken.attach(onFrame) : layoutOnWorker(request, undefined, onFrame, ahead?.packed);
    job.current = running;
    const whenDrawn = ahead
      ? ahead.drawn.then(presented).then(() => {
        drawn = true;
        if (job.current === running && waiting) gl.place(waiting, frames++ === 0, true);
        waiting = null;
      })
      : Promise.resolve();
    running.done
      .then(async (positions) => {
        await whenDrawn;
        if (job.current !== running) return;
        job.current = null;
        if (!lean || !gl.placeSteps) {
          setBusyLayout(null);
          settle(positions);
          return;
        }
        // The layout is busy until its links are drawn again.
        const stop = new AbortController();
        settling.current = stop;
        return runSliced(gl.placeSteps(positions, true), { budgetMs: SLICE_MS, signal: stop.signal, turn: messageTurn }).then(() => {
          if (settling.current !== stop) return;
          settling.current = null;
          setBusyLayout(null);
          srcRef.current.setNodePositions(gl.positions());
        }, (e: Error) => {
          if (e.name !== 'AbortError') throw e;
        });
      })
      .catch(async (e: Error) => {
        if (e.message === 'Layout cancelled') return;
        await whenDrawn;
        console.error('Error running layout:', e);
        setBusyLayout(null);
        // The links come back where the nodes stand.
        if (job.current === running) {
          job.current = null;
          gl.place(gl.positions(), false);
        }
      });
  }, [gl, srcRef, lean]);

  // Remembered positions: stored ones first, then those on screen; the rest start on a radial seed.
  // A large graph is rebuilt in ~10 ms slices (the page free meanwhile), and sigma is given it once at the end.
  const [rebuilt, setRebuilt] = useState(0);
  // The elements last drawn: a large graph's rebuild runs in slices, and the drawing shows the ones before until it ends.
  const [drawnFor, setDrawnFor] = useState<DrawnElements | null>(null);
  const lastNodeCount = useRef(-1);
  useEffect(() => {
    if (!gl || isLoading) return;
    const s = srcRef.current;
    let layout = false;
    // A large graph's force-directed layout is asked for before its drawing, so the worker makes its
    // start while the page draws; it shows its frames once the drawing is there.
    let ahead: (() => void) | null = null;
    let drawnAhead = false;
    let finished = false;
    function* rebuild(): Steps<void> {
      const onScreen = gl!.positions();
      let unplaced = 0;
      for (const n of elements.nodes) if (!s.nodePositions.has(n.data.id) && !onScreen.has(n.data.id)) unplaced++;
      layout = (!layoutRan.current && unplaced > 0) || (layoutRan.current && elements.nodes.length !== lastNodeCount.current);
      const layoutName = srcRef.current.activeGraphLayout;
      // The layout started with the elements before the view opened, if any: its latest frame is the seed, else the seed made with it.
      let taken: LayoutTaken | null = null;
      if (layout && lean && workerLayoutFor(layoutName, elements.nodes.length) === FORCE_LAYOUT) {
        const spanAt = performance.now();
        taken = layoutRan.current ? null : takeLayoutAhead(elements, layoutName);
        const nodes = taken?.nodes ?? elements.nodes.map((n) => ({ id: n.data.id, x: 0, y: 0 }));
        const edges = taken?.edges ?? elements.edges.map((e) => ({ source: e.data.source, target: e.data.target }));
        const packed = taken ? null : yield* packGraphSteps({ nodes, edges });
        const drawn = new Promise<void>((resolve) => { ahead = resolve; });
        runLayout(layoutName, { elements, nodes, edges, packed, drawn, taken });
        markSpan('layoutStart', spanAt);
        drawnAhead = true;
        yield 0;
      }
      let spanAt = performance.now();
      const seed = unplaced === 0 ? null : taken ? taken.latest ?? taken.seed
        : yield* radialPositionSteps(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data));
      const at = new Map<string, Position>();
      elements.nodes.forEach((n, i) => {
        const id = n.data.id;
        at.set(id, s.nodePositions.get(id) ?? onScreen.get(id) ?? seed?.get(id) ?? { x: (i % 50) * 60, y: Math.floor(i / 50) * 60 });
      });
      markSpan('seed', spanAt);
      yield 0;
      spanAt = performance.now();
      const { nodes, edges } = cdrRenderElements(elements);
      yield 0;
      if (gl!.drawSteps) yield* gl!.drawSteps(nodes, edges, at, layout);
      else gl!.draw(nodes, edges, at, layout);
      markSpan('draw', spanAt);
      lastNodeCount.current = nodes.length;
      // The layout starts in a turn after the paint's.
      yield 1;
    }
    const stop = new AbortController();
    const finish = () => {
      finished = true;
      if (drawnAhead) {
        if (job.current) setBusyLayout(`Laying out ${elements.nodes.length} nodes...`);
        ahead?.();
      }
      else if (layout && lean) {
        // The drawing shows as drawn (and busy) first; the layout's request is made in the turn after.
        setBusyLayout(`Laying out ${elements.nodes.length} nodes...`);
        void messageTurn().then(() => {
          if (stop.signal.aborted) {
            // A newer drawing took over before the request: the notice goes unless a layout runs.
            if (!job.current) setBusyLayout(null);
            return;
          }
          const spanAt = performance.now();
          runLayout(srcRef.current.activeGraphLayout);
          markSpan('layoutStart', spanAt);
        });
      } else if (layout) {
        const spanAt = performance.now();
        runLayout(srcRef.current.activeGraphLayout);
        markSpan('layoutStart', spanAt);
      } else if (!layoutRan.current) {
        layoutRan.current = true;
        gl.fit();
      }
      setRebuilt((r) => r + 1);
      setDrawnFor(elements);
    };
    if (!lean) {
      runToEnd(rebuild());
      finish();
      return;
    }
    runSliced(rebuild(), { budgetMs: SLICE_MS, signal: stop.signal, turn: messageTurn }).then(finish, (e: Error) => {
      if (e.name !== 'AbortError') throw e;
    });
    return () => {
      stop.abort();
      // A layout asked ahead of a drawing that never came goes with it.
      if (drawnAhead && !finished) {
        stopJob();
        setBusyLayout(null);
      }
    };
  }, [gl, elements, isLoading, runLayout, srcRef, lean]);

  return { gl, runLayout, busyLayout, rebuilt, rebuilding: gl !== null && drawnFor !== elements };
}

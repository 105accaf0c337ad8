// The LAC network graph of a tower dump (hundreds of thousands of numbers,
// handsets and towers): drawn by the point-cloud renderer from the graph's
// columns, laid out on the layout worker with its positions streamed into
// the drawing as they converge, picked through a grid built on a worker.
import { useCallback, useEffect, useRef, useState } from 'react';
import { markSpan } from './graphMarks';
import { downloadBlob } from '../base/exportUtils';
import { runSliced } from '../base/slicedWork';
import { createLayoutWorker, type LayoutMessage, type LayoutReply } from './layoutOnWorker';
import { FORCE_LAYOUT, POINT_CLOUD_FRAME_MS } from './graphLimits';
import { tooltipPosition } from './graphTools';
import { FloatingBox, GraphTooltip, MenuItem, type MenuPlace, type TooltipRow } from './GraphMenus';
import { createPointCloudRenderer, radiiOf, type LinkGroup, type PointCloud, type PointCloudRenderer, type PointerAt } from './pointCloudRenderer';
import { lacLinkGroupSteps, lacPointSizes, lacSeedSteps, lacShownLinkSteps, type LacGraphColumns } from './lacGraphColumns';
import type { PickGridReply, PickGridRequest } from './pickGridWorker';
import './graphs.css';

const SLICE_MS = 10;
const TYPE_NAMES = ['MSISDN', 'IMEI', 'Tower'] as const;

const KINDS = [
  { fill: '#0ea5e9', border: '#0369a1', shape: 'circle' },
  { fill: '#8b5cf6', border: '#5b21b6', shape: 'square' },
  { fill: '#f97316', border: '#c2410c', shape: 'triangle' },
] as const;

/** A menu on a node or on a link (an index into the columns' links). */
type Menu = { at: MenuPlace; node: number; link: number };

interface Running {
  stop: () => void;
}

export function LacPointCloudGraph({ columns }: { columns: LacGraphColumns }) {
  const container = useRef<HTMLDivElement>(null);
  const renderer = useRef<PointCloudRenderer | null>(null);
  const layout = useRef<Running | null>(null);
  const gridWorker = useRef<Worker | null>(null);
  const [hidden, setHidden] = useState<ReadonlySet<number>>(() => new Set());
  const [hiddenLinks, setHiddenLinks] = useState<ReadonlySet<number>>(() => new Set());
  // The links on show a pointer can pick: their indexes in the columns, and their ends (the renderer's pick links).
  const pickLinks = useRef<{ ids: Uint32Array; ends: Uint32Array }>({ ids: new Uint32Array(0), ends: new Uint32Array(0) });
  const [selected, setSelected] = useState<number[]>([]);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [tooltip, setTooltip] = useState<{ at: MenuPlace; rows: TooltipRow[] } | null>(null);
  const [building, setBuilding] = useState(true);
  const [layoutState, setLayoutState] = useState<'laying' | 'settled'>('laying');
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState({ nodes: columns.nodeCount, links: columns.linkCount });
  const events = useRef<{ hover: (e: PointerAt) => void; tap: (e: PointerAt) => void; context: (e: PointerAt) => void }>(null!);

  // A grid for picking, built on a worker from the positions as they stand; a newer request replaces one that waits.
  const gridFor = useRef<{ busy: boolean; next: Float32Array | null }>({ busy: false, next: null });
  const sizesRef = useRef<Float32Array>(new Float32Array(0));
  const radiiFor = useRef<{ sizes: Float32Array | null; radii: Float32Array }>({ sizes: null, radii: new Float32Array(0) });
  const rebuildGrid = useCallback((xy: Float32Array) => {
    const r = renderer.current;
    if (!r) return;
    const state = gridFor.current;
    if (state.busy) {
      state.next = xy;
      return;
    }
    if (!gridWorker.current) {
      try {
        gridWorker.current = new Worker(new URL('./pickGridWorker.ts', import.meta.url), { type: 'module' });
      } catch {
        return; // Picks look at every node instead.
      }
    }
    state.busy = true;
    const worker = gridWorker.current;
    // The radii change only with the sizes (a node hidden): made once for them.
    if (radiiFor.current.sizes !== sizesRef.current) radiiFor.current = { sizes: sizesRef.current, radii: radiiOf(sizesRef.current) };
    const radii = radiiFor.current.radii.slice();
    const ends = pickLinks.current.ends;
    worker.onmessage = (e: MessageEvent<PickGridReply>) => {
      state.busy = false;
      renderer.current?.setPickGrid(e.data.grid, xy, e.data.links && { grid: e.data.links, ends });
      const next = state.next;
      state.next = null;
      if (next) rebuildGrid(next);
    };
    const request: PickGridRequest = { xy: xy.slice(), radii, count: columns.nodeCount, ends: ends.slice() };
    worker.postMessage(request, [request.xy.buffer, request.radii.buffer, request.ends!.buffer]);
  }, [columns]);

  /** Lays the graph out on the worker from `from`, each frame swapped into the drawing. */
  const startLayout = useCallback((from: Float32Array, links: LinkGroup[]) => {
    layout.current?.stop();
    setLayoutState('laying');
    let worker: Worker;
    try {
      worker = createLayoutWorker();
    } catch {
      setLayoutState('settled');
      return;
    }
    let frames = 0;
    let live = true;
    const stop = () => {
      live = false;
      worker.terminate();
    };
    layout.current = { stop };
    const put = (xy: Float64Array, last: boolean) => {
      const r = renderer.current;
      if (!live || !r) return;
      const at = performance.now();
      // The page keeps single-precision positions; the drawing takes the frame itself, moved.
      const next = new Float32Array(xy);
      r.setPositions(next, xy);
      // Each frame framed while the investigator has not moved the view; then the view is theirs.
      if (frames++ === 0 || !r.moved()) r.fit();
      markSpan(last ? 'settledPositions' : 'framePositions', at);
      // The pick grid for the settled positions only: meanwhile a pick looks at every node (a few ms), and no
      // frame leaves copies of every position behind it.
      if (last) {
        rebuildGrid(next);
        stop();
        // Settled once the last positions show.
        const mine = layout.current;
        void r.drawn().then(() => {
          if (layout.current === mine && renderer.current === r) setLayoutState('settled');
        });
      }
    };
    worker.onmessage = (e: MessageEvent<LayoutReply>) => {
      const r = e.data;
      if ('frame' in r) put(r.frame, false);
      else if ('settled' in r) put(r.settled, true);
      else {
        // A layout that fails leaves the nodes where its last frame put them.
        stop();
        setLayoutState('settled');
      }
    };
    worker.onerror = (e) => {
      e.preventDefault?.();
      stop();
      setLayoutState('settled');
    };
    const n = columns.nodeCount;
    let m = 0;
    for (const g of links) m += g.ends.length;
    const edges = new Uint32Array(m);
    let o = 0;
    for (const g of links) {
      edges.set(g.ends, o);
      o += g.ends.length;
    }
    const sizes = new Float64Array(sizesRef.current);
    for (let i = 0; i < n; i++) if (sizes[i] < 0) sizes[i] = 0;
    const message: LayoutMessage = {
      options: { name: FORCE_LAYOUT, frameMs: POINT_CLOUD_FRAME_MS },
      packed: { ids: n, coords: new Float64Array(from), sizes, edges },
    };
    worker.postMessage(message, [message.packed.coords.buffer, message.packed.edges.buffer, sizes.buffer]);
  }, [columns, rebuildGrid]);

  // The drawing: made once for the graph, filled in slices, its layout started beside it.
  useEffect(() => {
    const box = container.current;
    if (!box) return;
    let r: PointCloudRenderer;
    try {
      r = createPointCloudRenderer(box, KINDS, {
        hover: (e) => events.current.hover(e),
        tap: (e) => events.current.tap(e),
        context: (e) => events.current.context(e),
        viewport: () => setMenu(null),
      });
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      return;
    }
    renderer.current = r;
    // For the checks and benchmarks: what is drawn, and where.
    Object.assign(box, {
      kestriumPointCloud: {
        counts: () => ({ ...shownRef.current }),
        screenOf: (i: number) => r.screenOf(i),
        nodeAt: (x: number, y: number) => r.nodeAt(x, y),
        /** The link (an index into the columns) a pointer there names, nodes not looked at; -1 for none. */
        linkAt: (x: number, y: number) => pickLinks.current.ids[r.linkAt(x, y)] ?? -1,
        /** The links at a node, as indexes into the columns. */
        linksOf: (i: number) => {
          const out: number[] = [];
          for (let k = 0; k < columns.linkCount; k++) if (columns.sources[k] === i || columns.targets[k] === i) out.push(k);
          return out;
        },
        ends: (k: number) => [columns.sources[k], columns.targets[k]],
        label: (i: number) => columns.labels[i],
        drawsOn: () => r.drawsOn(),
      },
    });
    const stop = new AbortController();
    setBuilding(true);
    void (async () => {
      const at = performance.now();
      // The first spread, so the drawing shows before its layout arrives.
      const positions = await runSliced(lacSeedSteps(columns), { budgetMs: SLICE_MS, signal: stop.signal });
      const sizes = lacPointSizes(columns, new Set());
      sizesRef.current = sizes;
      const links = await runSliced(lacLinkGroupSteps(columns, new Set()), { budgetMs: SLICE_MS, signal: stop.signal });
      pickLinks.current = await runSliced(lacShownLinkSteps(columns, new Set(), new Set()), { budgetMs: SLICE_MS, signal: stop.signal });
      r.setPickLinks(pickLinks.current.ends);
      // The layout takes its own copy of the links; the drawing then takes the arrays.
      startLayout(positions, links);
      const cloud: PointCloud = { count: columns.nodeCount, positions, sizes, kinds: columns.types, links, label: (i) => columns.labels[i] };
      await r.load(cloud, stop.signal);
      markSpan('pointsUploaded', at);
      setBuilding(false);
      rebuildGrid(positions);
    })().catch((e: Error) => {
      if (e.name !== 'AbortError') setError(e.message);
    });
    return () => {
      stop.abort();
      layout.current?.stop();
      layout.current = null;
      gridWorker.current?.terminate();
      gridWorker.current = null;
      gridFor.current = { busy: false, next: null };
      r.destroy();
      renderer.current = null;
    };
  }, [columns, startLayout, rebuildGrid]);

  const shownRef = useRef(shown);
  shownRef.current = shown;

  // Hidden nodes: drawn no more, with every link at them; they stay hidden while the view is open.
  useEffect(() => {
    const r = renderer.current;
    // Nothing hidden yet: the drawing as first made (hidden nodes are never shown again while the view is open).
    if (!r || (hidden.size === 0 && hiddenLinks.size === 0)) return;
    const stop = new AbortController();
    if (hidden.size > 0) {
      const sizes = lacPointSizes(columns, hidden);
      sizesRef.current = sizes;
      r.setSizes(sizes);
    }
    void (async () => {
      const links = await runSliced(lacLinkGroupSteps(columns, hidden, hiddenLinks), { budgetMs: SLICE_MS, signal: stop.signal });
      const picks = await runSliced(lacShownLinkSteps(columns, hidden, hiddenLinks), { budgetMs: SLICE_MS, signal: stop.signal });
      setShown({ nodes: columns.nodeCount - hidden.size, links: picks.ids.length });
      pickLinks.current = picks;
      r.setPickLinks(picks.ends);
      // The graph without them is laid out again, as a rebuilt graph is (the layout copies the links first).
      startLayout(r.positions(), links);
      r.setLinks(links);
      rebuildGrid(r.positions());
    })().catch(() => {});
    return () => stop.abort();
  }, [columns, hidden, hiddenLinks, rebuildGrid, startLayout]);

  useEffect(() => renderer.current?.setSelected(selected), [selected]);

  const rowsOf = (i: number): TooltipRow[] => {
    const rows: TooltipRow[] = [['ID:', columns.labels[i]], ['Type:', TYPE_NAMES[columns.types[i]]], ['Presence Count:', String(columns.presence[i])]];
    const address = columns.towers.get(i)?.address;
    if (address) rows.push(['Address:', address]);
    return rows;
  };
  const linkRows = (k: number): TooltipRow[] =>
    [['Source:', columns.labels[columns.sources[k]]], ['Target:', columns.labels[columns.targets[k]]], ['Interactions:', String(columns.weights[k])]];
  /** The link under the pointer as an index into the columns, or -1. */
  const linkOf = (e: PointerAt) => (e.node < 0 && e.link >= 0 ? pickLinks.current.ids[e.link] ?? -1 : -1);
  events.current = {
    hover: (e) => {
      const link = linkOf(e);
      if (e.node < 0 && link < 0) return setTooltip(null);
      const box = container.current?.getBoundingClientRect();
      setTooltip({
        at: tooltipPosition(e.at, { width: box?.width ?? 1000, height: box?.height ?? 800 }, { width: 300, height: 160 }, 10),
        rows: e.node >= 0 ? rowsOf(e.node) : linkRows(link),
      });
    },
    tap: (e) => {
      setMenu(null);
      if (e.toggle) {
        if (e.node >= 0) setSelected((s) => (s.includes(e.node) ? s.filter((i) => i !== e.node) : [...s, e.node]));
        return;
      }
      setSelected(e.node >= 0 ? [e.node] : []);
    },
    context: (e) => {
      setTooltip(null);
      const link = linkOf(e);
      setMenu(e.node >= 0 || link >= 0 ? { at: e.at, node: e.node, link } : null);
    },
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') setMenu(null); };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hide = (nodes: number[]) => {
    setHidden((h) => new Set([...h, ...nodes]));
    setSelected((s) => s.filter((i) => !nodes.includes(i)));
    setMenu(null);
    setTooltip(null);
  };
  // A hidden link leaves both its nodes.
  const hideLink = (k: number) => {
    setHiddenLinks((h) => new Set(h).add(k));
    setMenu(null);
    setTooltip(null);
  };
  const rerun = () => {
    const r = renderer.current;
    if (!r || building) return;
    void runSliced(lacLinkGroupSteps(columns, hidden, hiddenLinks), { budgetMs: SLICE_MS }).then((links) => startLayout(r.positions(), links));
  };
  const exportPng = async () => {
    try {
      const r = renderer.current;
      if (r) downloadBlob(await r.png('#f9fafb', 2), 'lac_graph.png');
    } catch (e) {
      console.error('Error exporting PNG:', e);
    }
  };

  return (
    <div className="graph-view lac-graph-view" data-testid="lac-graph" data-graph-state={building ? 'building' : 'idle'} data-layout-state={layoutState}
      data-renderer={error ? undefined : 'points'}>
      <div className="graph-header">
        <h2>LAC Network Graph</h2>
        <span className="graph-counts" data-testid="graph-counts">{shown.nodes} nodes, {shown.links} links</span>
        <span className="graph-toolbar-gap" />
        <button type="button" className="btn btn-small" onClick={rerun}>Rerun Layout</button>
        <button type="button" className="btn btn-small" title="Download as PNG" onClick={() => void exportPng()}>PNG</button>
      </div>
      {error && <div className="graph-status" role="status">Error initializing graph. Please refresh the page.</div>}
      <div className="graph-body">
        <div className="graph-canvas-wrap" onContextMenu={(e) => e.preventDefault()} onMouseLeave={() => setTooltip(null)}>
          <div className="graph-canvas" ref={container} data-testid="graph-canvas" />
          {tooltip && !menu && <GraphTooltip at={tooltip.at} rows={tooltip.rows} />}
          {menu && (
            <FloatingBox at={menu.at} label={menu.node >= 0 ? 'Node menu' : 'Edge menu'}>
              {menu.node >= 0 ? (
                <MenuItem onClick={() => hide([menu.node])}>Hide Node</MenuItem>
              ) : (
                <MenuItem onClick={() => hideLink(menu.link)}>Hide Edge</MenuItem>
              )}
              {selected.length > 1 && <MenuItem onClick={() => hide(selected)}>Hide Selected ({selected.length})</MenuItem>}
            </FloatingBox>
          )}
        </div>
      </div>
    </div>
  );
}

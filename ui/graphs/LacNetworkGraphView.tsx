// "LAC Network Graph": numbers, handsets and towers of the filtered LAC/cell
// records with their visits and links, drawn on the canvas or, for a large
// graph, through WebGL; a tower dump's graph by the point-cloud renderer.
import { markSpan } from './graphMarks';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLACContext } from '../location';
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadBlob } from '../base/exportUtils';
import { LAC_LAYOUT, lacElementSteps, lacRenderElements, type LacGraphData } from './lacGraphData';
import { buildLacGraphData, lacGraphColumnsSteps, lacGraphDataOfColumnsSteps, type LacGraphColumns } from './lacGraphColumns';
import { LacPointCloudGraph } from './LacPointCloudGraph';
import { runSliced } from '../base/slicedWork';
import { isLargeRecordList } from '../base/workSize';
import type { RenderEdge, RenderNode } from './graphRenderer';
import { tooltipPosition } from './graphTools';
import { FloatingBox, GraphTooltip, MenuItem, type MenuPlace, type TooltipRow } from './GraphMenus';
import { layoutOnWorker, packGraphSteps, type LayoutRequest, type PackedGraph } from './layoutOnWorker';
import { heldUntilDrawn } from './heldUntilDrawn';
import { drawsAsPointCloud, drawsLean, layoutAnimatesFor, layoutBesideDrawingFor, layoutOnWorkerFor } from './graphLimits';
import { chooseRenderer, rendererSetting, webglAvailable, type GraphPointer, type GraphRendererEvents } from './graphRenderer';
import { useGraphRenderer } from './useGraphRenderer';
import type { Position } from './graphLayouts';
import './graphs.css';

// Above this many elements a graph on the canvas pans on a snapshot.

const TYPE_NAMES = { msisdn: 'MSISDN', imei: 'IMEI', tower: 'Tower' } as const;

export function LacNetworkGraphView() {
  const { uploadedLACFiles, globallyFilteredLACRecords, getTowerInfo, isLoading } = useLACContext();
  // A large dump's graph data and first elements are made in slices, the page free meanwhile; a smaller one at once.
  const large = isLargeRecordList(globallyFilteredLACRecords.length);
  const atOnce = useMemo(() => {
    if (large) return null;
    const at = performance.now();
    const made = buildLacGraphData(globallyFilteredLACRecords, getTowerInfo);
    markSpan('graphData', at);
    return made;
  }, [globallyFilteredLACRecords, getTowerInfo, large]);
  const [sliced, setSliced] = useState<SlicedGraph | null>(null);
  useEffect(() => {
    if (!large) return;
    const stop = new AbortController();
    const records = globallyFilteredLACRecords;
    void (async () => {
      const at = performance.now();
      const columns = await runSliced(lacGraphColumnsSteps(records, getTowerInfo), { budgetMs: SLICE_MS, signal: stop.signal });
      // A tower dump's graph is drawn from its columns, with no object per node or link.
      if (drawsAsPointCloud(columns.nodeCount + columns.linkCount, webglAvailable())) {
        markSpan('graphData', at);
        setSliced({ records, getTowerInfo, columns, graph: null, first: null });
        return;
      }
      const graph = await runSliced(lacGraphDataOfColumnsSteps(columns), { budgetMs: SLICE_MS, signal: stop.signal });
      markSpan('graphData', at);
      const elementsAt = performance.now();
      const first = await runSliced(lacElementSteps(graph, new Set(), new Set()), { budgetMs: SLICE_MS, signal: stop.signal });
      markSpan('elements', elementsAt);
      setSliced({ records, getTowerInfo, columns: null, graph, first });
    })().catch((e: Error) => {
      if (e.name !== 'AbortError') throw e;
    });
    return () => stop.abort();
  }, [globallyFilteredLACRecords, getTowerInfo, large]);
  const made = sliced && sliced.records === globallyFilteredLACRecords && sliced.getTowerInfo === getTowerInfo ? sliced : null;
  const graph = large ? made?.graph ?? null : atOnce;
  const columns = large ? made?.columns ?? null : null;
  if (uploadedLACFiles.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="upload" title="LAC/Cell ডেটা ফাইল আপলোড করুন।" message="গ্রাফ দেখতে LAC/Cell ডেটা আপলোড করুন।" />
      </div>
    );
  }
  // A still notice: a turning one would have the window paint between every two slices.
  if (columns) return <LacPointCloudGraph columns={columns} />;
  if (graph === null) return <div className="loading-spinner" role="status"><p>Loading and processing graph data...</p></div>;
  if (isLoading && graph.nodes.length === 0) return <LoadingSpinner message="Loading graph data..." />;
  if (graph.nodes.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="filter" title="LAC Network Graph"
          message="No data available to generate a graph. Please ensure your LAC/Cell files contain MSISDN, IMEI, and Tower information and check your filters." />
      </div>
    );
  }
  return <LacNetworkGraph graph={graph} first={made?.first ?? null} />;
}

/** Graph data of large dumps is made in slices of about this many ms. */
const SLICE_MS = 10;

interface SlicedGraph {
  records: unknown;
  getTowerInfo: unknown;
  /** A tower dump's graph, drawn by the point-cloud renderer; else `graph` and `first`. */
  columns: LacGraphColumns | null;
  graph: LacGraphData | null;
  /** The elements with nothing hidden, made in slices with the graph. */
  first: { nodes: RenderNode[]; edges: RenderEdge[] } | null;
}

type Menu = { at: MenuPlace; id: string; kind: 'node' | 'edge' };

function LacNetworkGraph({ graph, first }: { graph: LacGraphData; first: SlicedGraph['first'] }) {
  const container = useRef<HTMLDivElement>(null);
  // Hidden elements last while the view is open.
  const [hiddenNodes, setHiddenNodes] = useState<Set<string>>(() => new Set());
  const [hiddenEdges, setHiddenEdges] = useState<Set<string>>(() => new Set());
  const [menu, setMenu] = useState<Menu | null>(null);
  const [tooltip, setTooltip] = useState<{ at: MenuPlace; rows: TooltipRow[] } | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  const byId = useMemo(() => {
    const m = new Map<string, LacGraphData['nodes'][number]['data'] | LacGraphData['edges'][number]['data']>();
    for (const n of graph.nodes) m.set(n.data.id, n.data);
    for (const e of graph.edges) m.set(e.data.id, e.data);
    return m;
  }, [graph]);
  const size = graph.nodes.length + graph.edges.length;
  const [wanted] = useState(() => chooseRenderer(size, rendererSetting(), webglAvailable()));
  const [lean] = useState(() => drawsLean(size));

  const labelOf = (id: string) => {
    const d = byId.get(id);
    return d && 'label' in d && 'type' in d ? String(d.label) : id;
  };
  const events: GraphRendererEvents = {
    hover: (e: GraphPointer) => {
      if (!e.target) return setTooltip(null);
      const d = byId.get(e.target.id);
      if (!d) return;
      const box = container.current?.getBoundingClientRect();
      const at = tooltipPosition(e.at, { width: box?.width ?? 1000, height: box?.height ?? 800 }, { width: 300, height: 160 }, 10);
      const rows: TooltipRow[] = 'type' in d
        ? [['ID:', d.label], ['Type:', TYPE_NAMES[d.type] ?? d.type], ['Presence Count:', String(d.presenceCount)],
          ...(d.type === 'tower' && d.address ? [['Address:', String(d.address)] as const] : [])]
        : [['Source:', labelOf(d.source)], ['Target:', labelOf(d.target)], ['Interactions:', String(d.weight)]];
      setTooltip({ at, rows });
    },
    tap: () => {
      setMenu(null);
      // Each renderer has selected on its own by now (a Ctrl-click toggled the element).
      setTimeout(() => setSelectedCount(renderer?.selected().length ?? 0), 0);
    },
    context: (e) => {
      setTooltip(null);
      if (!e.target) return setMenu(null);
      setSelectedCount(renderer?.selected().length ?? 0);
      setMenu({ at: e.at, id: e.target.id, kind: e.target.kind });
    },
    viewport: () => setMenu(null),
  };
  const layoutRef = useRef<{ stop: () => void } | null>(null);
  const teardown = useCallback(() => layoutRef.current?.stop(), []);
  const { renderer, fallback, error } = useGraphRenderer(container, wanted, events, teardown, lean, true);

  const elements = useMemo(() => {
    if (first && hiddenNodes.size === 0 && hiddenEdges.size === 0) return first;
    const at = performance.now();
    const made = lacRenderElements(graph, hiddenNodes, hiddenEdges);
    markSpan('elements', at);
    return made;
  }, [graph, first, hiddenNodes, hiddenEdges]);
  // A layout on the worker; its frames and result reach the drawing through `show`, which a large graph's
  // first layout holds until the drawing is filled (the latest frame kept).
  const workerLayout = useCallback((request: LayoutRequest, show: (put: () => void) => void, packed?: PackedGraph | null) => {
    if (!renderer) return;
    // A large graph's ForceAtlas2 frames are drawn as they come, the first one framed.
    let frames = 0;
    const job = layoutOnWorker(request, undefined, (p) => show(() => renderer.place(p, frames++ === 0, true)), packed);
    layoutRef.current = { stop: job.cancel };
    // A layout that fails leaves the nodes where its last frame put them, with their links.
    // The largest drawings get their links back in slices: settled once they are drawn.
    job.done.then((p) => show(() => {
      void Promise.resolve(renderer.place(p, true)).then(() => setLayoutState('settled'));
    })).catch((e: Error) => {
      if (e.message === 'Layout cancelled') return;
      show(() => {
        void Promise.resolve(renderer.place(renderer.positions(), false)).then(() => setLayoutState('settled'));
      });
    });
  }, [renderer]);
  const runLayout = useCallback(() => {
    if (!renderer) return;
    layoutRef.current?.stop();
    const positions = renderer.positions();
    setLayoutState('laying');
    if (renderer.layout && !layoutOnWorkerFor(LAC_LAYOUT.name, positions.size, true)) {
      layoutRef.current = renderer.layout({ ...LAC_LAYOUT, animate: layoutAnimatesFor(positions.size) }, () => setLayoutState('settled'));
      return;
    }
    // The force-directed layout is quadratic: a large graph is laid out off the window's thread.
    workerLayout({
      ...renderer.layoutInput(),
      edges: elements.edges.map((e) => ({ source: e.source, target: e.target })),
      options: { ...LAC_LAYOUT, randomize: true },
    }, (put) => put());
  }, [renderer, elements, workerLayout]);
  const [building, setBuilding] = useState(true);
  // Whether the layout still moves the nodes (for the checks and benchmarks that wait for it).
  const [layoutState, setLayoutState] = useState<'laying' | 'settled'>('laying');
  useEffect(() => {
    if (!renderer) return;
    // A first spread on a grid, so a large graph is readable before its layout arrives.
    const cols = Math.ceil(Math.sqrt(elements.nodes.length));
    const at = new Map<string, Position>(elements.nodes.map((n, i) => [n.id, { x: (i % cols) * 60, y: Math.floor(i / cols) * 60 }]));
    setBuilding(true);
    // The layout starts at once: a large graph waits for it without its links.
    if (!lean || !renderer.drawSteps) {
      renderer.draw(elements.nodes, elements.edges, at, true);
      renderer.fit();
      setBuilding(false);
      runLayout();
      return;
    }
    // A large graph's drawing is filled in slices, the page free meanwhile; the renderer starts on it once.
    const stop = new AbortController();
    if (!layoutBesideDrawingFor(elements.nodes.length)) {
      runSliced(renderer.drawSteps(elements.nodes, elements.edges, at, true), { budgetMs: SLICE_MS, signal: stop.signal }).then(() => {
        renderer.fit();
        setBuilding(false);
        runLayout();
      }, (e: Error) => {
        if (e.name !== 'AbortError') throw e;
      });
      return () => stop.abort();
    }
    // The largest graph's layout needs only the elements, so the worker starts now, beside the drawing: what it
    // sends before the drawing is filled waits (the latest frame alone), then goes in.
    const held = heldUntilDrawn();
    layoutRef.current?.stop();
    setLayoutState('laying');
    const box = container.current;
    const request: LayoutRequest = {
      nodes: elements.nodes.map((n, i) => ({ id: n.id, x: (i % cols) * 60, y: Math.floor(i / cols) * 60, size: n.size })),
      box: { width: box?.clientWidth ?? 0, height: box?.clientHeight ?? 0 },
      edges: elements.edges,
      options: { ...LAC_LAYOUT, randomize: true },
    };
    // Packed in slices too, beside the drawing's.
    runSliced(packGraphSteps(request), { budgetMs: SLICE_MS, signal: stop.signal }).then((packed) => workerLayout(request, held.put, packed), (e: Error) => {
      if (e.name !== 'AbortError') throw e;
    });
    runSliced(renderer.drawSteps(elements.nodes, elements.edges, at, true), { budgetMs: SLICE_MS, signal: stop.signal }).then(() => {
      renderer.fit();
      setBuilding(false);
      held.drawn();
    }, (e: Error) => {
      if (e.name !== 'AbortError') throw e;
    });
    return () => {
      stop.abort();
      layoutRef.current?.stop();
    };
    // Only new elements start a layout, not a new layout function.
  }, [renderer, elements]);
  useEffect(() => () => layoutRef.current?.stop(), []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') setMenu(null); };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hideSelected = () => {
    if (!renderer) return;
    const sel = renderer.selected();
    setHiddenNodes((s) => new Set([...s, ...sel.filter((id) => byId.has(id) && 'type' in byId.get(id)!)]));
    setHiddenEdges((s) => new Set([...s, ...sel.filter((id) => byId.has(id) && !('type' in byId.get(id)!))]));
    setMenu(null);
  };
  const exportPng = async () => {
    if (!renderer) return;
    try {
      downloadBlob(await renderer.png('#f9fafb'), 'lac_graph.png');
    } catch (e) {
      console.error('Error exporting PNG:', e);
    }
  };

  return (
    <div className="graph-view lac-graph-view" data-testid="lac-graph" data-graph-state={building ? 'building' : 'idle'} data-layout-state={layoutState} data-renderer={renderer?.kind}>
      <div className="graph-header">
        <h2>LAC Network Graph</h2>
        <span className="graph-counts" data-testid="graph-counts">{elements.nodes.length} nodes, {elements.edges.length} links</span>
        <span className="graph-toolbar-gap" />
        <button type="button" className="btn btn-small" onClick={runLayout}>Rerun Layout</button>
        <button type="button" className="btn btn-small" title="Download as PNG" onClick={() => void exportPng()}>PNG</button>
      </div>
      {error && <div className="graph-status" role="status">Error initializing graph. Please refresh the page.</div>}
      {fallback && <div className="graph-status" role="status">{fallback}</div>}
      <div className="graph-body">
        <div className="graph-canvas-wrap" onContextMenu={(e) => e.preventDefault()} onMouseLeave={() => setTooltip(null)}>
          <div className="graph-canvas" ref={container} data-testid="graph-canvas" />
          {tooltip && !menu && <GraphTooltip at={tooltip.at} rows={tooltip.rows} />}
          {menu && (
            <FloatingBox at={menu.at} label={menu.kind === 'node' ? 'Node menu' : 'Edge menu'}>
              {menu.kind === 'node' ? (
                <MenuItem onClick={() => { setHiddenNodes((s) => new Set(s).add(menu.id)); setMenu(null); }}>Hide Node</MenuItem>
              ) : (
                <MenuItem onClick={() => { setHiddenEdges((s) => new Set(s).add(menu.id)); setMenu(null); }}>Hide Edge</MenuItem>
              )}
              {selectedCount > 1 && <MenuItem onClick={hideSelected}>Hide Selected ({selectedCount})</MenuItem>}
            </FloatingBox>
          )}
        </div>
      </div>
    </div>
  );
}

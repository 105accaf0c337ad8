// "LAC Network Graph": numbers, handsets and towers of the filtered LAC/cell
// records with their visits and links.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Core, EventObject, LayoutOptions, StylesheetJson } from 'cytoscape';
import { useLACContext } from '../location';
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { buildLacGraphData, LAC_LAYOUT, lacElements, lacGraphStyle, type LacGraphData } from './lacGraphData';
import { exportGraphPng } from './graphExport';
import { tooltipPosition } from './graphTools';
import { FloatingBox, GraphTooltip, MenuItem, type MenuPlace, type TooltipRow } from './GraphMenus';
import { addInBatches, isLive, useCytoscape } from './useCytoscape';
import { layoutOnWorker } from './layoutOnWorker';
import { WORKER_LAYOUT_NODES } from './graphLimits';
import './graphs.css';

// Above this many elements the graph is added in batches and pans on a snapshot.
const LARGE_ELEMENTS = 5000;

const TYPE_NAMES = { msisdn: 'MSISDN', imei: 'IMEI', tower: 'Tower' } as const;

export function LacNetworkGraphView() {
  const { uploadedLACFiles, globallyFilteredLACRecords, getTowerInfo, isLoading } = useLACContext();
  const graph = useMemo(() => buildLacGraphData(globallyFilteredLACRecords, getTowerInfo), [globallyFilteredLACRecords, getTowerInfo]);
  if (uploadedLACFiles.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="upload" title="LAC/Cell ডেটা ফাইল আপলোড করুন।" message="গ্রাফ দেখতে LAC/Cell ডেটা আপলোড করুন।" />
      </div>
    );
  }
  if (isLoading && graph.nodes.length === 0) return <LoadingSpinner message="Loading graph data..." />;
  if (graph.nodes.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="filter" title="LAC Network Graph"
          message="No data available to generate a graph. Please ensure your LAC/Cell files contain MSISDN, IMEI, and Tower information and check your filters." />
      </div>
    );
  }
  return <LacNetworkGraph graph={graph} />;
}

type Menu = { at: MenuPlace; id: string; kind: 'node' | 'edge' };

function LacNetworkGraph({ graph }: { graph: LacGraphData }) {
  const container = useRef<HTMLDivElement>(null);
  // Hidden elements last while the view is open.
  const [hiddenNodes, setHiddenNodes] = useState<Set<string>>(() => new Set());
  const [hiddenEdges, setHiddenEdges] = useState<Set<string>>(() => new Set());
  const [menu, setMenu] = useState<Menu | null>(null);
  const [tooltip, setTooltip] = useState<{ at: MenuPlace; rows: TooltipRow[] } | null>(null);
  const selectionBefore = useRef<string[]>([]);
  const handlers = useRef({ tap: (_e: EventObject) => {}, cxt: (_e: EventObject) => {} });

  const setup = useCallback((cy: Core) => {
    cy.on('tapstart', () => { selectionBefore.current = cy.$(':selected').map((e) => e.id()); });
    cy.on('tap', (e) => handlers.current.tap(e));
    cy.on('cxttap', (e) => handlers.current.cxt(e));
    cy.on('mouseover', 'node, edge', (e) => {
      const d = e.target.data();
      const p = e.renderedPosition ?? { x: 0, y: 0 };
      const box = container.current?.getBoundingClientRect();
      const at = tooltipPosition(p, { width: box?.width ?? 1000, height: box?.height ?? 800 }, { width: 300, height: 160 }, 10);
      const rows: TooltipRow[] = e.target.isNode()
        ? [['ID:', d.label], ['Type:', TYPE_NAMES[d.type as keyof typeof TYPE_NAMES] ?? d.type], ['Presence Count:', String(d.presenceCount)],
          ...(d.type === 'tower' && d.address ? [['Address:', String(d.address)] as const] : [])]
        : [['Source:', labelOf(cy, d.source)], ['Target:', labelOf(cy, d.target)], ['Interactions:', String(d.weight)]];
      setTooltip({ at, rows });
    });
    cy.on('mouseout', 'node, edge', () => setTooltip(null));
    cy.on('zoom pan', () => setMenu(null));
  }, []);
  const [large] = useState(() => graph.nodes.length + graph.edges.length > LARGE_ELEMENTS);
  const options = useMemo(
    () => ({ style: lacGraphStyle() as StylesheetJson, wheelSensitivity: 0.3, minZoom: 0.02, hideEdgesOnViewport: large, textureOnViewport: large }),
    [large],
  );
  const layoutRef = useRef<{ stop: () => void } | null>(null);
  const teardown = useCallback(() => layoutRef.current?.stop(), []);
  const { cy, error } = useCytoscape(container, options, setup, teardown);

  const elements = useMemo(() => lacElements(graph, hiddenNodes, hiddenEdges), [graph, hiddenNodes, hiddenEdges]);
  const runLayout = useCallback((c: Core) => {
    layoutRef.current?.stop();
    if (c.nodes().length > WORKER_LAYOUT_NODES) {
      // The force-directed layout is quadratic: a large graph is laid out off the window's thread.
      const job = layoutOnWorker({
        nodes: c.nodes().map((n) => ({ id: n.id(), ...n.position() })),
        edges: c.edges().map((e) => ({ source: e.source().id(), target: e.target().id() })),
        options: { ...LAC_LAYOUT, randomize: true },
      });
      layoutRef.current = { stop: job.cancel };
      job.done
        .then((positions) => {
          if (!isLive(c)) return;
          c.batch(() => c.nodes().forEach((n) => { const p = positions.get(n.id()); if (p) n.position(p); }));
          c.fit(undefined, 50);
        })
        .catch(() => {});
      return;
    }
    const layout = c.layout({ ...LAC_LAYOUT } as LayoutOptions);
    layoutRef.current = layout;
    layout.run();
  }, []);
  const [building, setBuilding] = useState(true);
  useEffect(() => {
    if (!cy) return;
    cy.elements().remove();
    // A first spread on a grid, so a large graph is readable before its layout arrives.
    const cols = Math.ceil(Math.sqrt(elements.nodes.length));
    const all = [
      ...elements.nodes.map((n, i) => ({ ...n, position: { x: (i % cols) * 60, y: Math.floor(i / cols) * 60 } })),
      ...elements.edges,
    ];
    setBuilding(true);
    const finish = () => {
      setBuilding(false);
      runLayout(cy);
    };
    if (all.length <= LARGE_ELEMENTS) {
      cy.add(all);
      finish();
      return;
    }
    return addInBatches(cy, all, 500, 50, finish);
  }, [cy, elements, runLayout]);
  useEffect(() => () => layoutRef.current?.stop(), []);

  handlers.current.tap = (e) => {
    setMenu(null);
    if (!cy || e.target === cy) return;
    const oe = e.originalEvent as MouseEvent | undefined;
    if (!oe || !(oe.ctrlKey || oe.metaKey)) return;
    const before = new Set(selectionBefore.current);
    const id = e.target.id();
    if (before.has(id)) before.delete(id);
    else before.add(id);
    setTimeout(() => isLive(cy) && cy.batch(() => {
      cy.elements().unselect();
      for (const x of before) cy.getElementById(x).select();
    }), 0);
  };
  handlers.current.cxt = (e) => {
    setTooltip(null);
    if (!cy || e.target === cy) {
      setMenu(null);
      return;
    }
    setMenu({ at: e.renderedPosition ?? { x: 0, y: 0 }, id: e.target.id(), kind: e.target.isNode() ? 'node' : 'edge' });
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') setMenu(null); };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const selected = () => (cy ? cy.$(':selected') : null);
  const hideSelected = () => {
    const sel = selected();
    if (!sel) return;
    const nodes = sel.nodes().map((n) => n.id());
    const edges = sel.edges().map((x) => x.id());
    setHiddenNodes((s) => new Set([...s, ...nodes]));
    setHiddenEdges((s) => new Set([...s, ...edges]));
    setMenu(null);
  };
  const count = selected()?.length ?? 0;

  return (
    <div className="graph-view lac-graph-view" data-testid="lac-graph" data-graph-state={building ? 'building' : 'idle'}>
      <div className="graph-header">
        <h2>LAC Network Graph</h2>
        <span className="graph-counts" data-testid="graph-counts">{elements.nodes.length} nodes, {elements.edges.length} links</span>
        <span className="graph-toolbar-gap" />
        <button type="button" className="btn btn-small" onClick={() => cy && runLayout(cy)}>Rerun Layout</button>
        <button type="button" className="btn btn-small" title="Download as PNG" onClick={() => cy && exportGraphPng(cy, 'lac_graph.png', '#f9fafb')}>PNG</button>
      </div>
      {error && <div className="graph-status" role="status">Error initializing graph. Please refresh the page.</div>}
      <div className="graph-body">
        <div className="graph-canvas-wrap" onContextMenu={(e) => e.preventDefault()}>
          <div className="graph-canvas" ref={container} data-testid="graph-canvas" />
          {tooltip && !menu && <GraphTooltip at={tooltip.at} rows={tooltip.rows} />}
          {menu && (
            <FloatingBox at={menu.at} label={menu.kind === 'node' ? 'Node menu' : 'Edge menu'}>
              {menu.kind === 'node' ? (
                <MenuItem onClick={() => { setHiddenNodes((s) => new Set(s).add(menu.id)); setMenu(null); }}>Hide Node</MenuItem>
              ) : (
                <MenuItem onClick={() => { setHiddenEdges((s) => new Set(s).add(menu.id)); setMenu(null); }}>Hide Edge</MenuItem>
              )}
              {count > 1 && <MenuItem onClick={hideSelected}>Hide Selected ({count})</MenuItem>}
            </FloatingBox>
          )}
        </div>
      </div>
    </div>
  );
}

function labelOf(cy: Core, id: string): string {
  const n = cy.getElementById(id);
  return n.nonempty() ? String(n.data('label')) : id;
}

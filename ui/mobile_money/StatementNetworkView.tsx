// The account network of one operator's statements: toolbar, type filter,
// statistics, the drawing, its tooltip and context menus. The Nagad and bKash
// visualizers hand in what differs (building, style, texts). Every text on the
// drawing and in its tooltips comes from the records and is drawn as text.
import { useMemo, useState, type ReactNode } from 'react';
import type { ElementDefinition, StylesheetJson } from 'cytoscape';
import { downloadBlob, downloadJSON } from '../base/exportUtils';
import { exportDate } from '../graphs';
import type { AccountLook } from './accountGraphRender';
import { AccountGraphCanvas } from './AccountGraphCanvas';
import { useNetworkCanvas } from './useNetworkCanvas';
import { DEFAULT_GRAPH_LAYOUT, formatCompactAmount, graphLayoutOptions } from './graphLayout';
import {
  graphStatistics, graphTypeChoices, nodeDisplayName, visibleGraph, type AccountGraph, type CustomNames, type VisibleGraph,
} from './statementGraphData';
import './mobileMoney.css';

export type TooltipRows = Array<readonly [string, string]>;

export interface NetworkViewConfig<R> {
  /** "nagad" or "bkash": file names and test ids. */
  operator: string;
  title: string;
  records: readonly R[];
  fileCount: number;
  isLoading: boolean;
  typeOf: (r: R) => string | undefined;
  build: (records: readonly R[], tickedTypes: readonly string[]) => AccountGraph;
  elements: (g: VisibleGraph, names: CustomNames) => ElementDefinition[];
  stylesheet: StylesheetJson;
  /** The stylesheet's colours as WebGL reads them. */
  look: AccountLook;
  background: string;
  fitMargin: number;
  nodeTooltip: (data: Record<string, unknown>, names: CustomNames) => TooltipRows;
  edgeTooltip: (data: Record<string, unknown>, names: CustomNames) => TooltipRows;
  texts: { loading: string; noFiles: string; noRecords: string; noNodes: string };
}

interface Place { x: number; y: number }
type Menu =
  | { kind: 'node'; id: string; label: string; at: Place; renaming: boolean }
  | { kind: 'edge'; id: string; at: Place };

const CANVAS_HEIGHT = 650;

function placeWithin(p: Place, box: DOMRect | undefined, size = { width: 300, height: 170 }, offset = 14): Place {
  const w = box?.width ?? 1000;
  const h = box?.height ?? CANVAS_HEIGHT;
  let x = p.x + offset;
  let y = p.y + offset;
  if (x + size.width > w) x = p.x - offset - size.width;
  if (y + size.height > h) y = p.y - offset - size.height;
  return { x: Math.max(6, x), y: Math.max(6, y) };
}

export function StatementNetworkView<R>(config: NetworkViewConfig<R>) {
  const { operator, title, records, fileCount, isLoading, typeOf, build, elements: toElements, texts } = config;
  const [hiddenNodes, setHiddenNodes] = useState<ReadonlySet<string>>(() => new Set());
  const [hiddenEdges, setHiddenEdges] = useState<ReadonlySet<string>>(() => new Set());
  const [names, setNames] = useState<CustomNames>(() => new Map());
  const [layout, setLayout] = useState<string>(DEFAULT_GRAPH_LAYOUT);
  const [minTx, setMinTx] = useState(0);
  const [ticked, setTicked] = useState<readonly string[]>([]);
  const [search, setSearch] = useState('');
  const [searchMessage, setSearchMessage] = useState('');
  const [statsOpen, setStatsOpen] = useState(true);
  const [fullscreen, setFullscreen] = useState(false);
  const [renameText, setRenameText] = useState('');

  const typeChoices = useMemo(() => graphTypeChoices(records, typeOf), [records, typeOf]);
  const graph = useMemo(() => build(records, ticked), [build, records, ticked]);
  const visible = useMemo(() => visibleGraph(graph, { hiddenNodes, hiddenEdges, minTransactions: minTx }), [graph, hiddenNodes, hiddenEdges, minTx]);
  const elements = useMemo(() => toElements(visible, names), [toElements, visible, names]);
  const stats = useMemo(() => graphStatistics(visible), [visible]);

  // The tooltips and menus read the latest names and configuration.
  const { graph: net, wrap, drawing, tip: tooltip, setTip: setTooltip, menu, setMenu } = useNetworkCanvas<{ at: Place; rows: TooltipRows }, Menu>({
    tipOf: (target, at, box) => ({
      at: placeWithin(at, box), rows: target.kind === 'node' ? config.nodeTooltip(target.data, names) : config.edgeTooltip(target.data, names),
    }),
    menuOf: (target, point, box) => {
      const at = placeWithin(point, box, { width: 220, height: 130 }, 4);
      const id = target.id;
      return target.kind === 'node' ? { kind: 'node', id, label: nodeDisplayName(id, names), at, renaming: false } : { kind: 'edge', id, at };
    },
  }, fullscreen);

  const selectedCount = () => (net ? net.selected().length : 0);
  const hideIds = (ids: string[]) => {
    const nodeIds = ids.filter((id) => net?.isNode(id));
    const edgeIds = ids.filter((id) => net && !net.isNode(id) && net.data(id));
    if (nodeIds.length) setHiddenNodes((s) => new Set([...s, ...nodeIds]));
    if (edgeIds.length) setHiddenEdges((s) => new Set([...s, ...edgeIds]));
    setMenu(null);
  };
  const hideSelected = () => hideIds(net ? net.selected() : []);
  const saveName = (id: string, text: string) => {
    setNames((m) => {
      const next = new Map(m);
      if (text.trim() === '') next.delete(id);
      else next.set(id, text.trim());
      return next;
    });
    setMenu(null);
  };

  const runSearch = () => {
    if (!net) return;
    const q = search.trim().toLowerCase();
    if (!q) return;
    const found = net.nodeData().filter((d) => [String(d.id), String(d.label ?? ''), String(d.customName ?? '')].some((t) => t.toLowerCase().includes(q)))
      .map((d) => String(d.id));
    net.select([]);
    if (found.length === 0) {
      setSearchMessage(`Node "${search.trim()}" not found.`);
      return;
    }
    net.select(found);
    net.fit(found, 150);
    setSearchMessage(`${found.length} node(s) found.`);
  };
  const clearSearch = () => {
    setSearch('');
    setSearchMessage('');
    net?.select([]);
  };
  const focusSelected = () => {
    if (!net) return;
    const sel = net.selected();
    if (sel.length === 0) return;
    net.fit(net.withNeighbours(sel), 80);
  };
  const showAll = () => {
    setHiddenNodes(new Set());
    setHiddenEdges(new Set());
  };
  const exportPng = async () => {
    if (!net) return;
    try {
      downloadBlob(await net.png(operator === 'bkash' ? config.background : '#f8fafc'), `${operator}_network_graph_${exportDate()}.png`);
    } catch (e) {
      console.error('Error exporting PNG:', e);
    }
  };
  const exportJson = () => net && downloadJSON(`${operator}_network_graph_data_${exportDate()}.json`, net.json());

  const hiddenCount = hiddenNodes.size + hiddenEdges.size;

  if (fileCount === 0 && isLoading) return <div className="mm-view mm-empty" role="status">{texts.loading}</div>;
  if (fileCount === 0) {
    return (
      <div className="mm-view mm-empty">
        <h2>{title}</h2>
        <p>{texts.noFiles}</p>
      </div>
    );
  }
  if (isLoading && graph.nodes.size === 0) return <div className="mm-view mm-empty" role="status">{texts.loading}</div>;
  if (records.length === 0) return <div className="mm-view mm-empty"><p>{texts.noRecords}</p></div>;

  const statsPanel: ReactNode = (
    <div className="mm-graph-stats" data-testid="mm-graph-stats">
      <button type="button" className="mm-graph-stats-head" onClick={() => setStatsOpen((o) => !o)} aria-expanded={statsOpen}>
        গ্রাফ পরিসংখ্যান {statsOpen ? '▾' : '▸'}
      </button>
      {statsOpen && (
        <dl>
          <dt>নোড</dt><dd>{stats.nodeCount}</dd>
          <dt>কানেকশন</dt><dd>{stats.edgeCount}</dd>
          <dt>মোট টাকা</dt><dd>{formatCompactAmount(stats.totalAmount)}</dd>
          <dt>টপ হাব</dt>
          <dd>{stats.topHub ? `${nodeDisplayName(stats.topHub.id, names)} (${stats.topHub.transactionCount} txns)` : '-'}</dd>
        </dl>
      )}
    </div>
  );

  return (
    <div className={`mm-view mm-network mm-network-${operator}${fullscreen ? ' mm-fullscreen' : ''}`} data-testid={`${operator}-network`}>
      <div className="mm-graph-header">
        <h2>{title}</h2>
        {fullscreen && <button type="button" className="btn btn-small" onClick={() => setFullscreen(false)}>বন্ধ করুন</button>}
      </div>
      <div className="mm-graph-toolbar">
        <label>
          Layout{' '}
          <select value={layout} onChange={(e) => setLayout(e.target.value)} aria-label="Layout">
            {graphLayoutOptions.map((o) => <option key={o.id} value={o.id} title={o.description}>{o.name}</option>)}
          </select>
        </label>
        <label title="Minimum transactions">
          Min Tx{' '}
          <input type="number" min={0} step={1} value={minTx} className="mm-num" aria-label="Min Tx"
            onChange={(e) => setMinTx(Math.max(0, Math.floor(Number(e.target.value) || 0)))} />
        </label>
        <span className="mm-find">
          <input type="text" placeholder="Find Account" aria-label="Find Account" value={search}
            onChange={(e) => setSearch(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && runSearch()} />
          <button type="button" className="btn btn-small" onClick={runSearch} aria-label="Search account">Search</button>
          {(search || searchMessage) && <button type="button" className="btn btn-small" onClick={clearSearch} aria-label="Clear search">✕</button>}
        </span>
        <button type="button" className="btn btn-small" onClick={() => net?.fit(undefined, config.fitMargin)}>Fit to View</button>
        <button type="button" className="btn btn-small" onClick={() => net?.relayout(layout)}>Re-run Layout</button>
        <button type="button" className="btn btn-small" onClick={focusSelected}>Focus on Selected</button>
        {hiddenCount > 0 && <button type="button" className="btn btn-small" onClick={showAll}>Show All ({hiddenCount})</button>}
        <button type="button" className="btn btn-small" onClick={() => void exportPng()}>PNG</button>
        <button type="button" className="btn btn-small" onClick={exportJson}>JSON</button>
        <button type="button" className="btn btn-small" onClick={() => setFullscreen((f) => !f)}>{fullscreen ? 'Exit Fullscreen' : 'Fullscreen'}</button>
      </div>
      {searchMessage && <div className="mm-graph-message" role="status">{searchMessage}</div>}
      {typeChoices.length > 0 && (
        <div className="mm-graph-types">
          <span>টাইপ ফিল্টার:</span>
          {typeChoices.map((t) => (
            <label key={t}>
              <input type="checkbox" checked={ticked.includes(t)}
                onChange={(e) => setTicked((list) => (e.target.checked ? [...list, t] : list.filter((x) => x !== t)))} />
              {t}
            </label>
          ))}
          {ticked.length > 0 && <button type="button" className="btn btn-small" onClick={() => setTicked([])}>Clear</button>}
        </div>
      )}
      {visible.nodes.length === 0 && <div className="mm-empty-inline" role="status">{texts.noNodes}</div>}
      <div className="mm-graph-body" ref={wrap}>
        <AccountGraphCanvas elements={elements} stylesheet={config.stylesheet} look={config.look} layout={layout} background={config.background}
          height={fullscreen ? 'calc(100vh - 170px)' : CANVAS_HEIGHT} {...drawing} testId={`${operator}-network-canvas`} />
        {statsPanel}
        {tooltip && (
          <div className="mm-graph-tooltip" role="tooltip" style={{ left: tooltip.at.x, top: tooltip.at.y }}>
            {tooltip.rows.map(([k, v], i) => <div key={i}><strong>{k}</strong> <span>{v}</span></div>)}
          </div>
        )}
        {menu && (
          <div className="mm-graph-menu" role="menu" style={{ left: menu.at.x, top: menu.at.y }} onContextMenu={(e) => e.preventDefault()}>
            {menu.kind === 'node' ? (
              <>
                <div className="mm-graph-menu-title">Node: {menu.label}</div>
                {!menu.renaming ? (
                  <>
                    <button type="button" role="menuitem" onClick={() => hideIds([menu.id])}>Hide Node</button>
                    {selectedCount() > 1 && <button type="button" role="menuitem" onClick={hideSelected}>Hide Selected ({selectedCount()})</button>}
                    <button type="button" role="menuitem" onClick={() => {
                      setRenameText(names.get(menu.id) ?? '');
                      setMenu({ ...menu, renaming: true });
                    }}>Rename Node</button>
                  </>
                ) : (
                  <span className="mm-rename">
                    <input type="text" autoFocus placeholder="Enter custom name" value={renameText} onChange={(e) => setRenameText(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') saveName(menu.id, renameText);
                        if (e.key === 'Escape') setMenu(null);
                      }} />
                    <button type="button" className="btn btn-primary btn-small" onClick={() => saveName(menu.id, renameText)}>Save Name</button>
                  </span>
                )}
              </>
            ) : (
              <>
                <button type="button" role="menuitem" onClick={() => hideIds([menu.id])}>Hide Edge</button>
                {selectedCount() > 1 && <button type="button" role="menuitem" onClick={hideSelected}>Hide Selected ({selectedCount()})</button>}
              </>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

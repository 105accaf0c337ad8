// The investigator's workbench for the money-flow trace: pick an account, a
// depth, a window and a minimum, and read the result as a graph or a Sankey
// diagram. Every account text is drawn as text (graph labels, SVG text and
// React tooltips), never as markup.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ElementDefinition, StylesheetJson } from 'cytoscape';
import { formatEpochDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import { downloadBlob } from '../base/exportUtils';
import { exportDate } from '../graphs';
import { AccountGraphCanvas, useNetworkCanvas, type AccountLook } from '../mobile_money';
import { FraudBox } from './FraudBox';
import { poolViewState } from './MfsEmptyState';
import { DEFAULT_TRACE_DEPTH, MAX_TRACE_DEPTH, traceMoneyFlow, type MoneyFlowTrace } from './moneyFlowTrace';
import {
  bdt, edgeTooltip, nodeTooltip, ROLE_COLOURS, roleFacts, SANKEY_HEIGHT, sankeyPicture, traceAccountSuggestions, traceGraphElements,
  tracePngName, withinWindow, type TimeWindow, type TraceRole,
} from './moneyFlowTraceModel';
import { useMfsPool } from './useMfsPool';
import './fraud.css';

type Choice = 'forward' | 'backward' | 'both';
type Rows = [string, string][];
type Place = { x: number; y: number };
type Menu = { kind: 'node' | 'edge'; id: string; at: Place };

const LAYOUTS = [
  { id: 'breadthfirst', name: 'Breadth-First' }, { id: 'cose', name: 'Force-Directed' }, { id: 'grid', name: 'Grid' }, { id: 'circle', name: 'Circle' },
] as const;
const PATHS_SHOWN = 20;
const GRAPH_HEIGHT = 500;
const BANNERS = {
  forward: { title: '→ টাকা কোথায় গেছে', words: 'টাকা কোথায় গেছে', line: (a: string) => `Start অ্যাকাউন্ট ${a} থেকে টাকা যেসব অ্যাকাউন্টে গেছে` },
  backward: { title: '← টাকা কোথা থেকে এসেছে', words: 'টাকা কোথা থেকে এসেছে', line: (a: string) => `Start অ্যাকাউন্ট ${a} এ টাকা যেসব অ্যাকাউন্ট থেকে এসেছে` },
};

const traceStyle: StylesheetJson = [
  {
    selector: 'node',
    style: {
      label: 'data(label)', 'background-color': 'data(fill)', 'border-color': 'data(border)', 'border-width': 2.5,
      width: 'data(size)', height: 'data(size)', color: '#fff', 'font-size': 9, 'text-wrap': 'wrap', 'text-max-width': '110px',
      'text-valign': 'center', 'text-halign': 'center', 'text-outline-color': '#1f2937', 'text-outline-width': 1.5,
    },
  },
  {
    selector: 'edge',
    style: {
      label: 'data(label)', width: 'data(width)', 'line-color': 'data(colour)', 'target-arrow-color': 'data(colour)', 'target-arrow-shape': 'triangle',
      'curve-style': 'bezier', 'font-size': 8, 'text-rotation': 'autorotate', 'text-background-color': '#ffffff', 'text-background-opacity': 0.85,
      'text-background-padding': '2px', color: '#1f2937',
    },
  },
  { selector: 'node:selected', style: { 'border-width': 4.5, 'border-color': '#f59e0b' } },
  { selector: 'edge:selected', style: { 'line-color': '#f59e0b', 'target-arrow-color': '#f59e0b' } },
  { selector: '.dimmed', style: { opacity: 0.25 } },
] as unknown as StylesheetJson;
/** The same colours for the WebGL drawing. */
const traceLook: AccountLook = { nodeFill: { field: 'fill' }, nodeBorder: { field: 'border' }, edgeColour: { field: 'colour' } };

function placeWithin(p: Place, box: { width: number; height: number } | undefined, size = { width: 260, height: 140 }): Place {
  if (!box) return p;
  return { x: Math.max(4, Math.min(p.x + 12, box.width - size.width)), y: Math.max(4, Math.min(p.y + 12, box.height - size.height)) };
}

function Legend() {
  const order: TraceRole[] = ['victim', 'mastermind', 'start', 'intermediate', 'cashout', 'circular'];
  return (
    <div className="fraud-legend" data-testid="sankey-legend">
      {order.map((r) => <span key={r}><i style={{ background: ROLE_COLOURS[r].fill }} />{ROLE_COLOURS[r].label}</span>)}
      <span><b className="fraud-legend-line" />লাইন মোটা = বেশি টাকা</span>
    </div>
  );
}

function SankeyDiagram({ trace }: { trace: MoneyFlowTrace }) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(900);
  const [tip, setTip] = useState<{ at: Place; rows: Rows } | null>(null);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(Math.max(480, Math.floor(el.clientWidth)));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  const picture = useMemo(() => sankeyPicture(trace, width), [trace, width]);
  const at = (e: React.MouseEvent) => {
    const r = box.current?.getBoundingClientRect();
    return placeWithin({ x: e.clientX - (r?.left ?? 0), y: e.clientY - (r?.top ?? 0) }, r ? { width: r.width, height: r.height } : undefined);
  };
  return (
    <div className="fraud-sankey" ref={box} data-testid="trace-sankey">
      {picture.ribbons.length === 0 ? <p className="muted fraud-progress">No money movements to draw.</p> : (
        <svg width={width} height={SANKEY_HEIGHT} role="img" aria-label="Money flow Sankey diagram">
          <g fill="none">
            {picture.ribbons.map((l, i) => (
              <path key={i} d={l.path} stroke={l.colour} strokeWidth={l.width} strokeOpacity={0.85} data-target={l.target}
                onMouseMove={(e) => setTip({ at: at(e), rows: [[`${l.source} → ${l.target}`, ''], ['Amount:', `BDT ${bdt(l.value)}`]] })}
                onMouseLeave={() => setTip(null)} />
            ))}
          </g>
          {picture.bars.map((b) => (
            <g key={b.id}>
              <rect x={b.x0} y={b.y0} width={b.x1 - b.x0} height={Math.max(1, b.y1 - b.y0)} fill={b.fill} stroke={b.border} strokeWidth={1.5} />
              <text x={b.x1 + 6} y={(b.y0 + b.y1) / 2} dominantBaseline="middle" fontSize={11} className="fraud-sankey-label">{b.id}</text>
            </g>
          ))}
        </svg>
      )}
      {picture.loopLinks > 0 && <p className="small muted">{picture.loopLinks} circular link(s) are left out of the Sankey diagram (see Circular Flow and the graph).</p>}
      {tip && <div className="fraud-tooltip" role="tooltip" style={{ left: tip.at.x, top: tip.at.y }}>{tip.rows.map(([k, v], i) => <div key={i}><strong>{k}</strong> {v}</div>)}</div>}
      <Legend />
    </div>
  );
}

function TraceGraph({ trace }: { trace: MoneyFlowTrace }) {
  const [hiddenNodes, setHiddenNodes] = useState<ReadonlySet<string>>(new Set());
  const [hiddenEdges, setHiddenEdges] = useState<ReadonlySet<string>>(new Set());
  const [layout, setLayout] = useState('breadthfirst');
  const [fullscreen, setFullscreen] = useState(false);
  const elements = useMemo(() => traceGraphElements(trace, hiddenNodes, hiddenEdges) as ElementDefinition[], [trace, hiddenNodes, hiddenEdges]);
  const { graph, wrap, drawing, tip, setTip, menu, setMenu } = useNetworkCanvas<{ at: Place; rows: Rows }, Menu>({
    tipOf: (target, at, box) => {
      const f = roleFacts(trace, 'graph');
      const id = target.id;
      const rows = target.kind === 'node'
        ? nodeTooltip(trace.nodes.find((n) => n.id === id)!, f)
        : edgeTooltip(trace.edges.find((x) => x.id === id)!, f, formatEpochDateTime);
      return { at: placeWithin(at, box), rows };
    },
    menuOf: (target, at, box) => ({ kind: target.kind, id: target.id, at: placeWithin(at, box, { width: 200, height: 90 }) }),
  }, fullscreen);

  const selectedCount = () => (graph ? graph.selected().length : 0);
  const hideIds = (ids: string[]) => {
    const nodes = ids.filter((id) => trace.nodes.some((n) => n.id === id));
    const edges = ids.filter((id) => trace.edges.some((e) => e.id === id));
    if (nodes.length) setHiddenNodes((s) => new Set([...s, ...nodes]));
    if (edges.length) setHiddenEdges((s) => new Set([...s, ...edges]));
    setMenu(null);
  };
  const zoomBy = (factor: number) => {
    if (!graph) return;
    setMenu(null);
    graph.zoomBy(factor);
  };
  const hidden = hiddenNodes.size + hiddenEdges.size;
  const exportPng = async () => {
    if (!graph) return;
    try {
      downloadBlob(await graph.png('#ffffff'), tracePngName(trace.startAccount, exportDate()));
    } catch (e) {
      console.error('Error exporting PNG:', e);
    }
  };

  return (
    <div className={`fraud-graph${fullscreen ? ' fraud-fullscreen' : ''}`} data-testid="trace-graph">
      <div className="fraud-controls fraud-toolbar">
        <label>Layout
          <select value={layout} onChange={(e) => setLayout(e.target.value)}>{LAYOUTS.map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}</select>
        </label>
        {hidden > 0 && <button type="button" className="btn btn-small" onClick={() => { setHiddenNodes(new Set()); setHiddenEdges(new Set()); }}>Show All</button>}
        <button type="button" className="btn btn-small" aria-label="Zoom in" onClick={() => zoomBy(1.2)}>+</button>
        <button type="button" className="btn btn-small" aria-label="Zoom out" onClick={() => zoomBy(1 / 1.2)}>−</button>
        <button type="button" className="btn btn-small" onClick={() => graph?.fit(undefined, 50)}>Fit</button>
        <button type="button" className="btn btn-small" onClick={() => void exportPng()}>PNG</button>
        <button type="button" className="btn btn-small" onClick={() => setFullscreen((f) => !f)}>{fullscreen ? 'Exit Full Screen' : 'Full Screen'}</button>
      </div>
      <div className="fraud-canvas-wrap" ref={wrap}>
        <AccountGraphCanvas elements={elements} stylesheet={traceStyle} look={traceLook} layout={layout} layoutSettings={{ margin: 50, roots: [trace.startAccount] }}
          background="#ffffff" height={fullscreen ? 'calc(100vh - 120px)' : GRAPH_HEIGHT} {...drawing} testId="trace-canvas" />
        {tip && <div className="fraud-tooltip" role="tooltip" style={{ left: tip.at.x, top: tip.at.y }}>{tip.rows.map(([k, v], i) => <div key={i}><strong>{k}</strong> {v}</div>)}</div>}
        {menu && (
          <div className="fraud-menu" role="menu" style={{ left: menu.at.x, top: menu.at.y }} onContextMenu={(e) => e.preventDefault()}>
            <button type="button" role="menuitem" onClick={() => hideIds([menu.id])}>{menu.kind === 'node' ? 'Hide Node' : 'Hide Edge'}</button>
            {selectedCount() > 1 && <button type="button" role="menuitem" onClick={() => hideIds(graph ? graph.selected() : [])}>Hide Selected ({selectedCount()})</button>}
          </div>
        )}
      </div>
    </div>
  );
}

export function MoneyFlowTraceView(_: ViewProps) {
  const poolState = useMfsPool();
  const { pool } = poolState;
  const [account, setAccount] = useState('');
  const [choice, setChoice] = useState<Choice>('forward');
  const [depth, setDepth] = useState(DEFAULT_TRACE_DEPTH);
  const [window, setWindow] = useState<TimeWindow>('all');
  const [minText, setMinText] = useState('');
  const [mode, setMode] = useState<'graph' | 'sankey'>('graph');
  const [traces, setTraces] = useState<[MoneyFlowTrace, MoneyFlowTrace] | null>(null);
  const [shown, setShown] = useState(0);
  const suggestions = useMemo(() => traceAccountSuggestions(pool), [pool]);

  const gate = poolViewState(poolState, 'Money Flow Trace ব্যবহার করতে ডেটা গ্রিড থেকে ফাইল সিলেক্ট করুন।');
  if (gate) return gate;

  const generate = () => {
    const start = account.trim();
    if (!start) return;
    const min = minText.trim() === '' ? null : Number(minText);
    const result = traceMoneyFlow(withinWindow(pool, window, Date.now()), start, { maxHops: depth, minAmount: min !== null && Number.isFinite(min) ? min : null });
    setTraces(result);
    // "Backward" shows the backward result first; "Forward" and "Both" the forward one.
    setShown(choice === 'backward' ? 1 : 0);
  };
  const trace = traces?.[shown] ?? null;
  const banner = trace ? BANNERS[trace.direction] : null;

  return (
    <div className="fraud-view" data-testid="money-flow-trace">
      <header className="fraud-header">
        <h2>Money Flow Trace Engine</h2>
        <p className="muted">bKash, Nagad, Roket - টাকা hop by hop অনুসরণ করুন</p>
      </header>
      <section className="card fraud-section">
        <h3>Investigator Workflow</h3>
        <div className="fraud-controls">
          <label>অ্যাকাউন্ট নম্বর
            <input type="text" list="trace-accounts" placeholder="017XXXXXXXX" value={account} onChange={(e) => setAccount(e.target.value)}
              onKeyDown={(e) => { if (e.key === 'Enter') generate(); }} />
            <datalist id="trace-accounts">{suggestions.map((a) => <option key={a} value={a} />)}</datalist>
          </label>
          <label>Trace Direction
            <select value={choice} onChange={(e) => setChoice(e.target.value as Choice)}>
              <option value="forward">Forward (টাকা কোথায় গেছে)</option>
              <option value="backward">Backward (টাকা কোথা থেকে এসেছে)</option>
              <option value="both">Both</option>
            </select>
          </label>
          <label>Depth (Hop)
            <select value={depth} onChange={(e) => setDepth(Number(e.target.value))}>
              {Array.from({ length: MAX_TRACE_DEPTH }, (_, i) => i + 1).map((n) => <option key={n} value={n}>{n} Hop</option>)}
            </select>
          </label>
          <label>Time Filter
            <select value={window} onChange={(e) => setWindow(e.target.value as TimeWindow)}>
              <option value="all">All Time</option><option value="24h">Last 24 Hours</option><option value="7d">Last 7 Days</option><option value="30d">Last 30 Days</option>
            </select>
          </label>
          <label>Min Amount (BDT)<input type="number" placeholder="e.g. 5000" value={minText} onChange={(e) => setMinText(e.target.value)} /></label>
          <button type="button" className="btn btn-primary" onClick={generate}>Generate Trace</button>
        </div>
      </section>
      {trace && traces && banner && (
        <section className="card fraud-section" data-testid="trace-result">
          <div className={`fraud-banner fraud-banner-${trace.direction}`}>
            <strong>{banner.title}</strong>
            <div>{banner.line(trace.startAccount)}</div>
          </div>
          <div className="fraud-callouts">
            {trace.victimAccounts.length > 0 && (
              <div className="fraud-callout fraud-callout-victim"><strong>ভিকটিম: {trace.victimAccounts.join(', ')}</strong>
                <div className="small">যার কাছ থেকে বারবার প্রতারণার মাধ্যমে টাকা নেওয়া হয়েছে (একাধিক নম্বরের ডাটা)</div></div>
            )}
            {trace.mastermindAccounts.length > 0 && (
              <div className="fraud-callout fraud-callout-mastermind"><strong>চিটার/মাস্টারমাইন্ড: {trace.mastermindAccounts.join(', ')}</strong>
                <div className="small">সবচেয়ে বেশি ক্যাশ আউট/সেন্ড মানি (একাধিক নম্বরের ডাটা)</div></div>
            )}
            {trace.isCircular && <div className="fraud-callout fraud-callout-circular"><strong>Circular Flow</strong></div>}
            {trace.splitFlows.length > 0 && <div className="fraud-callout"><strong>Split Flow: {trace.splitFlows.length}</strong></div>}
            {trace.cashOutNodes.length > 0 && <div className="fraud-callout fraud-callout-cashout"><strong>Cash-Out: {trace.cashOutNodes.join(', ')}</strong></div>}
          </div>
          <div className="fraud-controls">
            <div className="fraud-switch" role="group" aria-label="Direction shown">
              {traces.map((t, i) => (
                <button key={t.direction} type="button" className={shown === i ? 'btn btn-primary btn-small' : 'btn btn-small'} aria-pressed={shown === i} onClick={() => setShown(i)}>
                  {BANNERS[t.direction].title}
                </button>
              ))}
            </div>
            <div className="fraud-switch" role="group" aria-label="Drawing">
              <button type="button" className={mode === 'graph' ? 'btn btn-primary btn-small' : 'btn btn-small'} aria-pressed={mode === 'graph'} onClick={() => setMode('graph')}>Graph</button>
              <button type="button" className={mode === 'sankey' ? 'btn btn-primary btn-small' : 'btn btn-small'} aria-pressed={mode === 'sankey'} onClick={() => setMode('sankey')}>Sankey</button>
            </div>
          </div>
          <p className="fraud-summary" data-testid="trace-summary">
            {trace.startAccount} · {banner.words} · BDT {bdt(trace.totalTracedAmount)} · {trace.nodes.length} নোড · {trace.edges.length} এজ
          </p>
          {/* A new trace or direction gives a new drawing: hidden sets and tooltips start afresh. */}
          {mode === 'graph' ? <TraceGraph key={`${traceKey(traces)}-${shown}`} trace={trace} />
            : <SankeyDiagram key={`${shown}-${traceKey(traces)}`} trace={trace} />}
          <div className="fraud-two">
            <FraudBox label="Traced Paths" testId="trace-paths">
              <ol className="fraud-paths">{trace.paths.slice(0, PATHS_SHOWN).map((p, i) => <li key={i}>{p.join(' → ')}</li>)}</ol>
              {trace.paths.length > PATHS_SHOWN && <div className="small muted">+ {trace.paths.length - PATHS_SHOWN} more paths</div>}
            </FraudBox>
            <FraudBox label="Both Directions" testId="trace-both">
              {traces.map((t) => (
                <div key={t.direction}><strong>{t.direction === 'forward' ? 'Forward' : 'Backward'}</strong> BDT {bdt(t.totalTracedAmount)} | {t.nodes.length} nodes</div>
              ))}
            </FraudBox>
          </div>
        </section>
      )}
    </div>
  );
}

// Each generated pair of traces gets its own number, so its drawings start afresh.
const traceIds = new WeakMap<object, number>();
let nextTraceId = 0;
function traceKey(traces: object): number {
  let id = traceIds.get(traces);
  if (id === undefined) traceIds.set(traces, (id = nextTraceId++));
  return id;
}

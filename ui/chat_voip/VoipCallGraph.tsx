// The VoIP views over the VoIP store: data grid with its filter panel,
// summary dashboard, call network, IP profiler and AI provider identification.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { Core, ElementDefinition, EventObject } from 'cytoscape';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { formatDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import { minutesOf } from './voipFilters';
import type { VoipFilterState, VoipRecord } from './voipRecord';
import {
  confidenceClass,
  DEFAULT_VOIP_SORT,
  distinctIps,
  identifyVoipProviders,
  IP_PROFILE_CSV_HEADERS,
  ipProfileCsvRows,
  nextVoipSort,
  sortVoipRecords,
  VOIP_CSV_HEADERS,
  voipExportRows,
  voipEdgeWidth,
  voipNodeSize,
  type AppIdRun,
  type VoipSort,
  type VoipSortKey,
} from './voipViewsModel';
import './chatVoip.css';

const PAGE = 20;

function VoipFilterControls({ onClose }: { onClose: () => void }) {
  const { voipFilterState, setVoIPFilterState, uploadedVoIPFiles } = useVoIPContext();
  const [draft, setDraft] = useState<VoipFilterState>(voipFilterState);
  const num = (v: string) => (v.trim() === '' || !Number.isFinite(Number(v)) ? undefined : Number(v));
  const set = (patch: Partial<VoipFilterState>) => setDraft((d) => ({ ...d, ...patch }));
  const toggle = (id: string) =>
    setDraft((d) => {
      const base = d.selectedFileIds.length ? d.selectedFileIds : uploadedVoIPFiles.map((f) => f.id);
      return { ...d, selectedFileIds: base.includes(id) ? base.filter((x) => x !== id) : [...base, id] };
    });
  const selected = (id: string) => draft.selectedFileIds.length === 0 || draft.selectedFileIds.includes(id);
  return (
    <section className="cv-card">
      <h3>VoIP Filter Controls</h3>
      <div className="cv-filters">
        <label>
          Search Term
          <input placeholder="Phone, IP, Call Type..." value={draft.searchTerm} onChange={(e) => set({ searchTerm: e.target.value })} />
        </label>
        <label>
          Date From
          <input type="date" value={draft.dateFrom ?? ''} onChange={(e) => set({ dateFrom: e.target.value || undefined })} />
        </label>
        <label>
          Date To
          <input type="date" value={draft.dateTo ?? ''} onChange={(e) => set({ dateTo: e.target.value || undefined })} />
        </label>
        <fieldset className="cv-filters" style={{ border: 'none', padding: 0 }}>
          <legend>Call Duration (minutes)</legend>
          <label>
            Min
            <input type="number" value={draft.minDuration ?? ''} onChange={(e) => set({ minDuration: num(e.target.value) })} />
          </label>
          <label>
            Max
            <input type="number" value={draft.maxDuration ?? ''} onChange={(e) => set({ maxDuration: num(e.target.value) })} />
          </label>
        </fieldset>
      </div>
      {uploadedVoIPFiles.length > 1 && (
        <fieldset style={{ border: 'none', padding: 0 }}>
          <legend>Filter by Files</legend>
          {uploadedVoIPFiles.map((f) => (
            <label key={f.id} style={{ marginRight: '1rem' }}>
              <input type="checkbox" checked={selected(f.id)} onChange={() => toggle(f.id)} /> {f.sourceName || f.name}
            </label>
          ))}
        </fieldset>
      )}
      <div className="cv-toolbar">
        <button
          type="button"
          className="cv-btn cv-primary"
          onClick={() => {
            setVoIPFilterState(draft);
            onClose();
          }}
        >
          Apply Filters
        </button>
        <button
          type="button"
          className="cv-btn"
          onClick={() => {
            const reset: VoipFilterState = { searchTerm: '', selectedFileIds: uploadedVoIPFiles.map((f) => f.id) };
            setDraft(reset);
            setVoIPFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}

const COLUMNS: [VoipSortKey, string][] = [
  ['timestamp', 'Timestamp'],
  ['sourcePhoneNumber', 'Source Number'],
  ['destinationPhoneNumber', 'Destination Number'],
  ['direction', 'Direction'],
  ['callType', 'Call Type'],
  ['ipAddress', 'IP Address'],
  ['durationMinutes', 'Duration (min)'],
];

export function VoipDataGrid(_props: Partial<ViewProps>) {
  const { uploadedVoIPFiles, filteredVoIPRecords } = useVoIPContext();
  const [sort, setSort] = useState<VoipSort>(DEFAULT_VOIP_SORT);
  const [page, setPage] = useState(1);
  const [filters, setFilters] = useState(false);
  const sorted = useMemo(() => sortVoipRecords(filteredVoIPRecords, sort), [filteredVoIPRecords, sort]);
  const pages = Math.max(1, Math.ceil(sorted.length / PAGE));
  const current = Math.min(page, pages);
  useEffect(() => setPage(1), [filteredVoIPRecords, sort]);
  if (uploadedVoIPFiles.length === 0) {
    return (
      <div className="cv-view">
        <section className="cv-card">
          <h2>IP Number Analysis</h2>
          <p>
            Upload your VoIP CDR files to analyze calls from services like Brilliant, AmberIT, and others. Visualize call networks, profile IP addresses, and uncover key
            insights from your IP-based communication data.
          </p>
        </section>
      </div>
    );
  }
  const exportCsv = () => {
    if (sorted.length === 0) {
      window.alert('No data to export.');
      return;
    }
    downloadCSV('voip_cdr_export.csv', voipExportRows(sorted), VOIP_CSV_HEADERS);
  };
  const rows = sorted.slice((current - 1) * PAGE, current * PAGE);
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP CDR Data Grid ({filteredVoIPRecords.length} Records)</h2>
        {sorted.length > 0 && (
          <button type="button" className="cv-btn" onClick={exportCsv}>
            Export CSV
          </button>
        )}
        <button type="button" className="cv-btn" onClick={() => setFilters((f) => !f)}>
          {filters ? 'Hide Filters' : 'Show Filters'}
        </button>
      </header>
      {filters && <VoipFilterControls onClose={() => setFilters(false)} />}
      {sorted.length === 0 ? (
        <p className="cv-empty">No records match the current filters.</p>
      ) : (
        <section className="cv-card">
          <table className="cv-table" data-testid="voip-grid">
            <thead>
              <tr>
                {COLUMNS.map(([key, label]) => (
                  <th key={key} aria-sort={sort.key === key ? (sort.dir === 'asc' ? 'ascending' : 'descending') : undefined}>
                    <button type="button" onClick={() => setSort((s) => nextVoipSort(s, key))}>
                      {label}
                      {sort.key === key ? (sort.dir === 'asc' ? ' ▲' : ' ▼') : ''}
                    </button>
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id}>
                  <td>{formatDateTime(r.timestamp)}</td>
                  <td>{r.sourcePhoneNumber}</td>
                  <td>{r.destinationPhoneNumber}</td>
                  <td>{r.direction}</td>
                  <td>{r.callType}</td>
                  <td>{r.ipAddress ?? ''}</td>
                  <td>{minutesOf(r).toFixed(2)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {pages > 1 && (
            <div className="cv-pager">
              <span>
                Page {current} of {pages} (Total: {sorted.length} records)
              </span>
              <button type="button" className="cv-btn" disabled={current <= 1} onClick={() => setPage(current - 1)}>
                Previous
              </button>
              <button type="button" className="cv-btn" disabled={current >= pages} onClick={() => setPage(current + 1)}>
                Next
              </button>
            </div>
          )}
        </section>
      )}
    </div>
  );
}

const PIE_COLORS = ['#6366f1', '#22c55e', '#f59e0b', '#ef4444', '#06b6d4', '#a855f7', '#84cc16', '#ec4899', '#14b8a6', '#f97316'];

function TopBars({ title, data, color }: { title: string; data: { name: string; value: number }[]; color: string }) {
  return (
    <section className="cv-card">
      <h3>{title}</h3>
      <ResponsiveContainer width="100%" height={Math.max(180, data.length * 28 + 40)}>
        <BarChart data={data} layout="vertical" margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
          <CartesianGrid strokeDasharray="3 3" horizontal={false} />
          <XAxis type="number" allowDecimals={false} />
          <YAxis type="category" dataKey="name" width={130} />
          <Tooltip />
          <Bar dataKey="value" name="Call Count" fill={color} maxBarSize={24} isAnimationActive={false} />
        </BarChart>
      </ResponsiveContainer>
    </section>
  );
}

export function VoipDashboard(_props: Partial<ViewProps>) {
  const { voipDashboardStats: s } = useVoIPContext();
  const total = s.callTypeDistribution.reduce((a, b) => a + b.value, 0);
  const pie = s.callTypeDistribution.map((d) => ({ ...d, label: `${d.name.slice(0, 15)}... (${total ? Math.round((d.value / total) * 100) : 0}%)` }));
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP Call Summary Dashboard</h2>
        <p>Overview of the loaded IP-based call data.</p>
      </header>
      <div className="cv-tiles">
        {(
          [
            ['Total Calls', s.totalCalls.toLocaleString()],
            ['Total Duration', `${s.totalDurationMinutes.toLocaleString()} min`],
            ['Unique IPs', s.uniqueIPs.toLocaleString()],
            ['Unique Sources', s.uniqueSourceNumbers.toLocaleString()],
            ['Unique Destinations', s.uniqueDestinationNumbers.toLocaleString()],
          ] as const
        ).map(([label, value]) => (
          <div key={label} className="cv-tile">
            <span className="cv-tile-label">{label}</span>
            <strong className="cv-tile-value">{value}</strong>
          </div>
        ))}
      </div>
      <div className="cv-columns">
        <TopBars title="Top 10 Source Numbers" data={s.topSourceNumbers} color="#6366f1" />
        <TopBars title="Top 10 Destination Numbers" data={s.topDestinationNumbers} color="#22c55e" />
        <TopBars title="Top 10 IP Addresses" data={s.topIPs} color="#f59e0b" />
        <section className="cv-card">
          <h3>Call Type Distribution</h3>
          <ResponsiveContainer width="100%" height={280}>
            <PieChart>
              <Pie data={pie} dataKey="value" nameKey="label" outerRadius={100} label={(e) => String((e as { payload?: { label?: string } }).payload?.label ?? '')} isAnimationActive={false}>
                {pie.map((_, i) => (
                  <Cell key={i} fill={PIE_COLORS[i % PIE_COLORS.length]} />
                ))}
              </Pie>
              <Tooltip />
            </PieChart>
          </ResponsiveContainer>
        </section>
      </div>
    </div>
  );
}

// ---------- call network ----------

/** Elements of the call network; ids are the numbers themselves (one kind of node). */
export function voipElements(graph: ReturnType<typeof useVoIPContext>['voipGraphData']): ElementDefinition[] {
  return [
    ...graph.nodes.map((n) => ({ group: 'nodes' as const, data: { ...n.data, size: voipNodeSize(n.data.callCount) } })),
    ...graph.edges.map((e) => ({ group: 'edges' as const, data: { ...e.data, width: voipEdgeWidth(e.data.callCount) } })),
  ];
}

const COSE = {
  name: 'cose',
  idealEdgeLength: () => 150,
  nodeOverlap: 20,
  nodeRepulsion: () => 450_000,
  edgeElasticity: () => 100,
  gravity: 80,
  numIter: 1000,
  componentSpacing: 100,
  padding: 50,
  fit: true,
  animate: true,
  animationDuration: 500,
};

interface Menu {
  x: number;
  y: number;
  target: 'node' | 'edge';
  id: string;
}

export function VoipCallGraph(_props: Partial<ViewProps>) {
  const { voipGraphData } = useVoIPContext();
  const box = useRef<HTMLDivElement>(null);
  const cy = useRef<Core | null>(null);
  const [tip, setTip] = useState<{ x: number; y: number; text: string } | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  const [hidden, setHidden] = useState(0);
  const [laying, setLaying] = useState(false);
  const elements = useMemo(() => voipElements(voipGraphData), [voipGraphData]);

  const runLayout = () => {
    const c = cy.current;
    if (!c) return;
    const nodes = c.nodes().length;
    // The animated layout runs a few iterations per frame, so the window keeps
    // answering while a large network settles; fewer per frame above 1,000.
    const layout = c.layout({ ...COSE, refresh: nodes > 1000 ? 4 : 20 } as never);
    setLaying(true);
    layout.one('layoutstop', () => setLaying(false));
    setTimeout(() => layout.run(), 0);
  };

  useEffect(() => {
    // A new network starts with nothing hidden or picked: the old counts name elements that are gone.
    setHidden(0);
    setSelectedCount(0);
    setMenu(null);
    setTip(null);
    if (!box.current || elements.length === 0) return;
    let disposed = false;
    void import('cytoscape').then(({ default: cytoscape }) => {
      if (disposed || !box.current) return;
      const c = cytoscape({
        container: box.current,
        elements,
        style: [
          {
            selector: 'node',
            style: {
              label: 'data(label)',
              'text-valign': 'bottom',
              'text-margin-y': 4,
              width: 'data(size)',
              height: 'data(size)',
              'background-color': '#6366f1',
              'border-width': 2,
              'border-color': '#4338ca',
              'font-size': 9,
            },
          },
          { selector: 'node:selected', style: { 'border-width': 4, 'border-color': '#f59e0b' } },
          {
            selector: 'edge',
            style: { width: 'data(width)', 'line-color': '#a78bfa', 'target-arrow-color': '#a78bfa', 'target-arrow-shape': 'triangle', 'curve-style': 'bezier' },
          },
          { selector: '.hidden', style: { display: 'none' } },
        ],
        selectionType: 'additive',
      });
      cy.current = c;
      c.on('mouseover', 'node', (e: EventObject) => {
        const p = e.renderedPosition ?? e.target.renderedPosition();
        setTip({ x: p.x + 12, y: p.y + 12, text: `Number: ${e.target.id()}\nCalls: ${e.target.data('callCount')}` });
      });
      c.on('mouseout', 'node', () => setTip(null));
      c.on('zoom pan', () => setTip(null));
      c.on('tap', (e: EventObject) => {
        if (e.target === c) {
          setTip(null);
          setMenu(null);
        }
        // A plain click selects one element; Ctrl or Cmd adds or removes.
        const oe = e.originalEvent as MouseEvent | undefined;
        if (e.target !== c && !(oe?.ctrlKey || oe?.metaKey)) {
          c.elements().not(e.target).unselect();
        }
      });
      c.on('select unselect', () => setSelectedCount(c.$(':selected').length));
      c.on('cxttap', 'node, edge', (e: EventObject) => {
        const p = e.renderedPosition ?? { x: 0, y: 0 };
        setMenu({ x: p.x, y: p.y, target: e.target.isNode() ? 'node' : 'edge', id: e.target.id() });
      });
      runLayout();
    });
    return () => {
      disposed = true;
      cy.current?.destroy();
      cy.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [elements]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hide = (sel: 'one' | 'selected') => {
    const c = cy.current;
    if (!c || !menu) return;
    const target = sel === 'one' ? c.getElementById(menu.id) : c.$(':selected');
    target.addClass('hidden');
    target.filter('node').connectedEdges().addClass('hidden');
    setHidden(c.$('.hidden').length);
    setMenu(null);
  };
  const showAll = () => {
    cy.current?.elements().removeClass('hidden');
    setHidden(0);
  };

  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP Call Network</h2>
        {elements.length > 0 && (
          <>
            <button type="button" className="cv-btn" onClick={runLayout} disabled={laying}>
              Re-run Layout
            </button>
            <button type="button" className="cv-btn" onClick={() => cy.current?.fit(undefined, 50)}>
              Fit to View
            </button>
            {hidden > 0 && (
              <button type="button" className="cv-btn" onClick={showAll}>
                Show All
              </button>
            )}
            {laying && <span className="cv-muted">Laying out {voipGraphData.nodes.length} numbers...</span>}
          </>
        )}
      </header>
      {elements.length === 0 ? (
        <p className="cv-empty">No VoIP call data available to visualize the network.</p>
      ) : (
        <div className="cv-graph" data-testid="voip-graph">
          <div ref={box} style={{ position: 'absolute', inset: 0 }} onContextMenu={(e) => e.preventDefault()} />
          {tip && (
            <div className="cv-tooltip" style={{ left: tip.x, top: tip.y }}>
              {tip.text}
            </div>
          )}
          {menu && (
            <div className="cv-menu" style={{ left: menu.x, top: menu.y }} role="menu">
              <button type="button" role="menuitem" onClick={() => hide('one')}>
                {menu.target === 'node' ? 'Hide Node' : 'Hide Edge'}
              </button>
              {selectedCount > 1 && (
                <button type="button" role="menuitem" onClick={() => hide('selected')}>
                  Hide Selected ({selectedCount})
                </button>
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

// ---------- IP profiler ----------

const PROFILE_PAGE = 15;

export function VoipIpProfiler(_props: Partial<ViewProps>) {
  const { getUniqueVoIPValues, voipIpProfiles, isLoading, allVoIPRecords } = useVoIPContext();
  const ips = useMemo(() => getUniqueVoIPValues('ipAddress'), [getUniqueVoIPValues, allVoIPRecords]); // eslint-disable-line react-hooks/exhaustive-deps
  const [ip, setIp] = useState('');
  const [page, setPage] = useState(1);
  const profile = ip ? voipIpProfiles.get(ip) : undefined;
  const records: VoipRecord[] = profile?.records ?? [];
  const pages = Math.max(1, Math.ceil(records.length / PROFILE_PAGE));
  const rows = records.slice((page - 1) * PROFILE_PAGE, page * PROFILE_PAGE);
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>IP Address Profiler</h2>
        <p>Select an IP address to view its detailed activity profile.</p>
      </header>
      <label className="cv-picker">
        Select IP Address:{' '}
        <select
          value={ip}
          onChange={(e) => {
            setIp(e.target.value);
            setPage(1);
          }}
        >
          <option value="">-- Select an IP --</option>
          {ips.map((v) => (
            <option key={v} value={v}>
              {v}
            </option>
          ))}
        </select>
      </label>
      {!ip ? (
        <p className="cv-empty">{isLoading ? 'Loading VoIP data...' : 'Please select an IP address from the dropdown to view its profile.'}</p>
      ) : profile ? (
        <section className="cv-card">
          <h3>Profile for: {ip}</h3>
          <dl className="cv-facts">
            <dt>Total Calls:</dt>
            <dd>{profile.totalCalls}</dd>
            <dt>Total Duration:</dt>
            <dd>{profile.totalDurationMinutes.toFixed(2)} min</dd>
            <dt>Associated Numbers:</dt>
            <dd>{profile.associatedNumbers.size}</dd>
          </dl>
          <div className="cv-toolbar">
            <h3>Associated Records ({records.length})</h3>
            <button type="button" className="cv-btn" onClick={() => downloadCSV(`ip_profile_${fileSafeName(ip)}.csv`, ipProfileCsvRows(records), IP_PROFILE_CSV_HEADERS)}>
              Export Records
            </button>
          </div>
          <table className="cv-table">
            <thead>
              <tr>
                <th>Timestamp</th>
                <th>Source</th>
                <th>Destination</th>
                <th>Direction</th>
                <th>Call Type</th>
                <th>Duration</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id}>
                  <td>{formatDateTime(r.timestamp)}</td>
                  <td>{r.sourcePhoneNumber}</td>
                  <td>{r.destinationPhoneNumber}</td>
                  <td>{r.direction}</td>
                  <td>{r.callType}</td>
                  <td>{minutesOf(r).toFixed(2)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {pages > 1 && (
            <div className="cv-pager">
              <span>
                Page {page} of {pages}
              </span>
              <button type="button" className="cv-btn" disabled={page <= 1} onClick={() => setPage(page - 1)}>
                Prev
              </button>
              <button type="button" className="cv-btn" disabled={page >= pages} onClick={() => setPage(page + 1)}>
                Next
              </button>
            </div>
          )}
        </section>
      ) : null}
    </div>
  );
}

// ---------- AI provider identification ----------

export function VoipAppIdentification(_props: Partial<ViewProps>) {
  const { allVoIPRecords, isLoading } = useVoIPContext();
  const ips = useMemo(() => distinctIps(allVoIPRecords), [allVoIPRecords]);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<[number, number] | null>(null);
  const [run, setRun] = useState<AppIdRun | null>(null);
  const analyze = async () => {
    setRun(null);
    setRunning(true);
    setProgress([0, 0]);
    try {
      setRun(await identifyVoipProviders(ips, { onProgress: (d, t) => setProgress([d, t]) }));
    } finally {
      setRunning(false);
      setProgress(null);
    }
  };
  const allFailed = run !== null && run.failures.length === run.batches && run.batches > 0;
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>AI-Powered VoIP App Identification</h2>
        <p>Leverage AI to identify the likely VoIP service provider for each IP address found in the data.</p>
        <p className="cv-note">Note: Results are inferential and depend on the AI's knowledge base. They are not guaranteed to be accurate.</p>
      </header>
      {ips.length === 0 ? (
        <p className="cv-empty">{isLoading ? 'Loading data...' : 'No VoIP CDR files with IP addresses have been uploaded.'}</p>
      ) : (
        <>
          <div className="cv-toolbar">
            <button type="button" className="cv-btn cv-primary" onClick={() => void analyze()} disabled={running}>
              {running ? 'AI Analyzing IPs...' : `Analyze ${ips.length} IPs`}
            </button>
            {running && progress && progress[1] > 1 && (
              <span className="cv-muted">
                Batch {progress[0]} of {progress[1]}
              </span>
            )}
          </div>
          {running ? (
            <p className="cv-muted">AI is processing IP addresses...</p>
          ) : !run ? (
            <p className="cv-muted">Click "Analyze IPs" to begin AI-powered identification.</p>
          ) : null}
          {run && run.failures.length > 0 && (
            <div className="cv-error" role="alert">
              <strong>Analysis Error</strong>
              {allFailed && run.batches === 1 ? (
                <p>{run.failures[0].message}</p>
              ) : (
                <ul className="cv-list" data-testid="appid-failures">
                  {run.failures.map((f) => (
                    <li key={f.batch}>
                      Batch {f.batch} of {run.batches} ({f.count} IPs, {f.firstIp} - {f.lastIp}): {f.message}
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
          {run && !allFailed && run.results.length === 0 && <p className="cv-muted">AI analysis complete. No specific providers could be identified from the given IPs.</p>}
          {run && run.results.length > 0 && (
            <section className="cv-card">
              <table className="cv-table" data-testid="appid-results">
                <thead>
                  <tr>
                    <th>IP Address</th>
                    <th>Likely Provider</th>
                    <th>Confidence</th>
                    <th>AI Reasoning</th>
                  </tr>
                </thead>
                <tbody>
                  {run.results.map((r, i) => (
                    <tr key={`${r.ipAddress}-${i}`}>
                      <td>{r.ipAddress}</td>
                      <td>{r.likelyProvider}</td>
                      <td>
                        <span className={`cv-conf ${confidenceClass(r.confidence)}`}>{r.confidence}</span>
                      </td>
                      <td className="cv-text">{r.reasoning}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </section>
          )}
        </>
      )}
    </div>
  );
}

// The ten WhatsApp views. Each picks one loaded chat export (the first at
// start) and shows what whatsAppAnalysis.ts computes from its messages. Chat
// text is always rendered as text.
import { useMemo, useState, type ReactNode } from 'react';
import { downloadBlob, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useWhatsAppFiles } from './WhatsAppContext';
import {
  anomalyStats,
  chatExport,
  conversationStats,
  filterGrid,
  gridCsv,
  gridStats,
  homeMessages,
  homeStats,
  initialGridFilter,
  insightStats,
  isGridMedia,
  linkGraphStats,
  mediaStats,
  networkStats,
  timelineStats,
  timeOrNA,
  topEntries,
  wordCount,
  senderOf,
  type ExportFormat,
  type GridFilter,
  type HomeSort,
} from './whatsAppAnalysis';
import type { WhatsAppFile } from './whatsAppRecords';
import './chatVoip.css';

const hh = (h: number) => `${String(h).padStart(2, '0')}:00`;
const utcDay = () => new Date().toISOString().slice(0, 10);
const fileLabel = (f: WhatsAppFile) => f.sourceName || f.name;

function saveText(text: string, name: string, type: string) {
  downloadBlob(new Blob([text], { type }), name);
}

/** The view's own file choice; starts on the first loaded file. */
function useChosenFile(): [WhatsAppFile | null, ReactNode] {
  const files = useWhatsAppFiles();
  const [chosen, setChosen] = useState<string | null>(null);
  const file = files.find((f) => f.id === chosen) ?? files[0] ?? null;
  const picker =
    files.length > 0 ? (
      <label className="cv-picker">
        Select WhatsApp file:{' '}
        <select value={file?.id ?? ''} onChange={(e) => setChosen(e.target.value)}>
          {files.map((f) => (
            <option key={f.id} value={f.id}>
              {fileLabel(f)}
            </option>
          ))}
        </select>
      </label>
    ) : null;
  return [file, picker];
}

function Frame({ title, picker, children }: { title: string; picker?: ReactNode; children: ReactNode }) {
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>{title}</h2>
        {picker}
      </header>
      {children}
    </div>
  );
}

function Tiles({ items }: { items: [string, ReactNode][] }) {
  return (
    <div className="cv-tiles">
      {items.map(([label, value]) => (
        <div key={label} className="cv-tile">
          <span className="cv-tile-label">{label}</span>
          <strong className="cv-tile-value">{value}</strong>
        </div>
      ))}
    </div>
  );
}

function Bar({ value, max, label }: { value: number; max: number; label?: ReactNode }) {
  const pct = max > 0 ? (value / max) * 100 : 0;
  return (
    <div className="cv-bar">
      <div className="cv-bar-fill" style={{ width: `${pct}%`, minWidth: value > 0 ? 2 : 0 }} />
      {label !== undefined && <span className="cv-bar-label">{label}</span>}
    </div>
  );
}

function Empty({ children }: { children: ReactNode }) {
  return <p className="cv-empty">{children}</p>;
}

// ---------- home ----------

export function WhatsAppHome(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<HomeSort>('recent');
  const messages = file?.messages ?? [];
  const stats = useMemo(() => homeStats(messages), [messages]);
  const list = useMemo(() => homeMessages(messages, search, sort), [messages, search, sort]);
  if (!file || messages.length === 0) {
    return (
      <Frame title="WhatsApp Analyzer" picker={picker}>
        <Empty>No WhatsApp data loaded. Upload a WhatsApp chat export file to get started.</Empty>
        <p className="cv-muted">Supported formats: .txt (plain text export), .xlsx (Excel), .zip (media archives)</p>
      </Frame>
    );
  }
  const maxHour = Math.max(0, ...stats.hourly);
  const top = stats.topParticipants[0]?.[1] ?? 0;
  return (
    <Frame title="WhatsApp Analyzer" picker={picker}>
      <Tiles items={[['Total Messages', stats.total], ['Participants', stats.participants], ['Media Files', stats.media], ['Avg Msg/User', stats.avgPerUser]]} />
      <div className="cv-columns">
        <section className="cv-card">
          <h3>Top Participants</h3>
          {stats.topParticipants.map(([name, count]) => (
            <div key={name} className="cv-row">
              <span className="cv-name">{name}</span>
              <Bar value={count} max={top} label={count} />
            </div>
          ))}
        </section>
        <section className="cv-card">
          <h3>Activity Distribution (By Hour)</h3>
          {stats.hourly.map((c, h) => (
            <div key={h} className="cv-row cv-compact">
              <span className="cv-name">{hh(h)}</span>
              <Bar value={c} max={maxHour} label={c} />
            </div>
          ))}
        </section>
      </div>
      <section className="cv-card">
        <div className="cv-toolbar">
          <input type="search" placeholder="Search messages or sender..." value={search} onChange={(e) => setSearch(e.target.value)} />
          <label>
            Sort by:{' '}
            <select value={sort} onChange={(e) => setSort(e.target.value as HomeSort)}>
              <option value="recent">Most Recent</option>
              <option value="sender">Sender A-Z</option>
            </select>
          </label>
        </div>
        <table className="cv-table">
          <thead>
            <tr>
              <th>Time</th>
              <th>Sender</th>
              <th>Message</th>
            </tr>
          </thead>
          <tbody>
            {list.shown.map((m) => (
              <tr key={m.id}>
                <td>{timeOrNA(m)}</td>
                <td>{senderOf(m)}</td>
                <td className="cv-text">{m.text || '(empty)'}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="cv-muted">
          Showing {list.matches} of {messages.length} messages (max 200 per view)
        </p>
      </section>
    </Frame>
  );
}

// ---------- data grid ----------

export function WhatsAppDataGrid(_props: Partial<ViewProps>) {
  const files = useWhatsAppFiles();
  const [chosen, setChosen] = useState<string | null>(null);
  const file = files.find((f) => f.id === chosen) ?? files[0] ?? null;
  const [showStats, setShowStats] = useState(true);
  const [filter, setFilter] = useState<GridFilter>(initialGridFilter);
  const messages = file?.messages ?? [];
  const { stats, senders } = useMemo(() => gridStats(messages), [messages]);
  const filtered = useMemo(() => filterGrid(messages, filter), [messages, filter]);
  const set = (patch: Partial<GridFilter>) => setFilter((f) => ({ ...f, ...patch }));
  const exportAs = (format: 'csv' | 'json') => {
    const name = `whatsapp_data_${utcDay()}.${format}`;
    if (format === 'csv') saveText(gridCsv(filtered), name, 'text/csv;charset=utf-8');
    else saveText(JSON.stringify(filtered, null, 2), name, 'application/json;charset=utf-8');
  };
  const shown = filtered.slice(0, 1000);
  return (
    <Frame title="WhatsApp Data Grid (Advanced Analysis)">
      <section className="cv-card">
        <h3>Data Sources</h3>
        {files.length === 0 ? (
          <Empty>No files uploaded.</Empty>
        ) : (
          <div className="cv-sources">
            {files.map((f) => (
              <button key={f.id} type="button" className={'cv-source' + (f.id === file?.id ? ' active' : '')} onClick={() => setChosen(f.id)}>
                <span>{fileLabel(f)}</span> <span className="cv-muted">{f.messages.length} msgs</span>
              </button>
            ))}
            <button type="button" className="cv-btn" onClick={() => setShowStats((s) => !s)}>
              {showStats ? 'Hide Stats' : 'Show Stats'}
            </button>
          </div>
        )}
      </section>
      {file && showStats && (
        <Tiles items={[['Messages', stats.messages], ['Senders', stats.senders], ['Media', stats.media], ['Avg Length', stats.avgLength], ['Total Chars', stats.totalChars], ['Words', stats.words]]} />
      )}
      {file && (
        <section className="cv-card">
          <h3>Advanced Filters</h3>
          <div className="cv-filters">
            <label>
              Sender
              <input placeholder="Filter by sender..." value={filter.sender} onChange={(e) => set({ sender: e.target.value })} />
            </label>
            <label>
              Message Type
              <select value={filter.type} onChange={(e) => set({ type: e.target.value as GridFilter['type'] })}>
                <option value="all">All Types</option>
                <option value="text">Text Only</option>
                <option value="media">Media Only</option>
              </select>
            </label>
            <label>
              From Date
              <input type="date" value={filter.from} onChange={(e) => set({ from: e.target.value })} />
            </label>
            <label>
              To Date
              <input type="date" value={filter.to} onChange={(e) => set({ to: e.target.value })} />
            </label>
            <label>
              Min Length
              <input type="number" min={0} value={filter.minLength} onChange={(e) => set({ minLength: Math.max(0, Math.floor(Number(e.target.value) || 0)) })} />
            </label>
            <label>
              Sort By
              <select value={filter.sort} onChange={(e) => set({ sort: e.target.value as GridFilter['sort'] })}>
                <option value="recent">Most Recent</option>
                <option value="length">Message Length (Desc)</option>
                <option value="sender">Sender Name</option>
              </select>
            </label>
          </div>
        </section>
      )}
      {file && showStats && (
        <section className="cv-card">
          <h3>Sender Statistics</h3>
          <table className="cv-table">
            <thead>
              <tr>
                <th>Sender</th>
                <th>Messages</th>
                <th>Media</th>
                <th>Avg Length</th>
                <th>Total Chars</th>
                <th>Words</th>
              </tr>
            </thead>
            <tbody>
              {senders.map((s) => (
                <tr key={s.sender}>
                  <td>{s.sender}</td>
                  <td>{s.messages}</td>
                  <td>{s.media}</td>
                  <td>{s.avgLength}</td>
                  <td>{s.totalChars}</td>
                  <td>{s.words}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
      {file && (
        <section className="cv-card">
          <div className="cv-toolbar">
            <span>
              Showing {filtered.length} of {messages.length} messages
            </span>
            <button type="button" className="cv-btn" onClick={() => exportAs('csv')}>
              Export CSV
            </button>
            <button type="button" className="cv-btn" onClick={() => exportAs('json')}>
              Export JSON
            </button>
          </div>
          <table className="cv-table" data-testid="wa-grid">
            <thead>
              <tr>
                <th>Timestamp</th>
                <th>Sender</th>
                <th>Message</th>
                <th>Length</th>
                <th>Words</th>
                <th>Type</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((m) => {
                const media = isGridMedia(m.text);
                return (
                  <tr key={m.id}>
                    <td>{timeOrNA(m)}</td>
                    <td>{senderOf(m)}</td>
                    <td className="cv-text">
                      {media && <span className="cv-badge">&lt;media&gt;</span>} {m.text}
                    </td>
                    <td>{m.text.length}</td>
                    <td>{wordCount(m.text)}</td>
                    <td>{media ? 'M' : 'T'}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <p className="cv-muted">Displaying {shown.length} messages (max 1000 per view)</p>
        </section>
      )}
    </Frame>
  );
}

// ---------- export ----------

export function WhatsAppExport(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [format, setFormat] = useState<ExportFormat>('csv');
  const download = () => {
    if (!file) return;
    const ext = format;
    const type = format === 'json' ? 'application/json;charset=utf-8' : format === 'csv' ? 'text/csv;charset=utf-8' : 'text/plain;charset=utf-8';
    saveText(chatExport(file.messages, format), `whatsapp_${fileSafeName(fileLabel(file))}_${utcDay()}.${ext}`, type);
  };
  return (
    <Frame title="Export & Reports" picker={picker}>
      {!file ? (
        <Empty>No file selected.</Empty>
      ) : (
        <section className="cv-card">
          <label>
            Export format:{' '}
            <select value={format} onChange={(e) => setFormat(e.target.value as ExportFormat)}>
              <option value="csv">CSV (Excel)</option>
              <option value="json">JSON</option>
              <option value="txt">Text</option>
            </select>
          </label>
          <dl className="cv-facts">
            <dt>File:</dt>
            <dd>{fileLabel(file)}</dd>
            <dt>Messages:</dt>
            <dd>{file.messages.length}</dd>
            <dt>Format:</dt>
            <dd>{format.toUpperCase()}</dd>
          </dl>
          <button type="button" className="cv-btn cv-primary" onClick={download}>
            Download Export
          </button>
        </section>
      )}
    </Frame>
  );
}

// ---------- conversation ----------

export function WhatsAppConversationAnalysis(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [tab, setTab] = useState<'overview' | 'interactions' | 'patterns' | 'timeline'>('overview');
  const [focus, setFocus] = useState<string | null>(null);
  const messages = file?.messages ?? [];
  const stats = useMemo(() => conversationStats(messages), [messages]);
  if (!file || messages.length === 0) {
    return (
      <Frame title="Conversation Analysis" picker={picker}>
        <Empty>No WhatsApp file selected or file contains no parsed messages.</Empty>
      </Frame>
    );
  }
  const topMax = stats.topSenders[0]?.messages ?? 0;
  const patterns = stats.patterns.slice(0, 15);
  const maxHour = Math.max(0, ...stats.hourly);
  const focused = focus ? stats.senders.find((s) => s.sender === focus) : undefined;
  const tabs: [typeof tab, string][] = [['overview', '📊 Overview'], ['interactions', '🔗 Interactions'], ['patterns', '📈 Patterns'], ['timeline', '⏱️ Timeline']];
  return (
    <Frame title="Conversation Analysis" picker={picker}>
      <nav className="cv-tabs">
        {tabs.map(([id, label]) => (
          <button key={id} type="button" className={tab === id ? 'active' : ''} onClick={() => setTab(id)}>
            {label}
          </button>
        ))}
      </nav>
      {tab === 'overview' && (
        <>
          <Tiles items={[['Total Messages', messages.length], ['Participants', stats.senders.length], ['Avg Gap (sec)', stats.avgGapSeconds], ['Peak Hour', hh(stats.peakHour)]]} />
          <section className="cv-card">
            <h3>👥 Top 10 Senders</h3>
            {stats.topSenders.map((s) => (
              <div key={s.sender} className="cv-row">
                <button type="button" className="cv-link" onClick={() => setFocus(s.sender)}>
                  {s.sender}
                </button>
                <Bar value={s.messages} max={topMax} label={s.messages} />
              </div>
            ))}
          </section>
          {stats.longest && (
            <section className="cv-card">
              <h3>📝 Longest Message</h3>
              <p>
                {stats.longest.sender} ({stats.longest.length} characters)
              </p>
            </section>
          )}
        </>
      )}
      {tab === 'interactions' && (
        <section className="cv-card">
          <h3>🔗 Message Response Patterns (Top 15)</h3>
          <table className="cv-table">
            <thead>
              <tr>
                <th>Pattern</th>
                <th>Count</th>
                <th>Frequency</th>
              </tr>
            </thead>
            <tbody>
              {patterns.map(([p, c]) => (
                <tr key={p}>
                  <td>{p}</td>
                  <td>{c}</td>
                  <td>
                    <Bar value={c} max={patterns[0][1]} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
      {tab === 'patterns' && (
        <>
          {focused && (
            <section className="cv-card">
              <h3>📌 Focus: {focused.sender}</h3>
              <Tiles items={[['Messages', focused.messages], ['Avg Length', focused.avgLength], ['Avg Response (min)', focused.avgResponse]]} />
            </section>
          )}
          <section className="cv-card">
            <h3>📈 Sender Statistics</h3>
            <table className="cv-table">
              <thead>
                <tr>
                  <th>Sender</th>
                  <th>Messages</th>
                  <th>Avg Length</th>
                  <th>Response (min)</th>
                  <th>Media</th>
                </tr>
              </thead>
              <tbody>
                {stats.senders.map((s) => (
                  <tr key={s.sender}>
                    <td>
                      <button type="button" className="cv-link" onClick={() => setFocus(s.sender)}>
                        {s.sender}
                      </button>
                    </td>
                    <td>{s.messages}</td>
                    <td>{s.avgLength}</td>
                    <td>{s.avgResponse}</td>
                    <td>{s.media}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        </>
      )}
      {tab === 'timeline' && (
        <section className="cv-card">
          <h3>⏱️ Message Activity by Hour</h3>
          {stats.hourly.map((c, h) => (
            <div key={h} className="cv-row cv-compact">
              <span className="cv-name">{hh(h)}</span>
              <Bar value={c} max={maxHour} label={`${c}x`} />
            </div>
          ))}
        </section>
      )}
    </Frame>
  );
}

// ---------- contact network ----------

export function WhatsAppContactNetwork(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [threshold, setThreshold] = useState(2);
  const messages = file?.messages ?? [];
  const stats = useMemo(() => networkStats(messages), [messages]);
  const control = (
    <label className="cv-picker">
      Min Interaction Threshold:{' '}
      <input type="number" min={1} max={20} value={threshold} onChange={(e) => setThreshold(Math.max(1, Math.floor(Number(e.target.value) || 1)))} />
    </label>
  );
  if (!file || messages.length === 0) {
    return (
      <Frame title="Contact Network Analysis" picker={picker}>
        <Empty>No parsed conversation data available for network visualization.</Empty>
      </Frame>
    );
  }
  const pairs = stats.pairs.filter(([, c]) => c >= threshold).slice(0, 10);
  const person = (p: { name: string; connections: number; messages: number; media: number }) => (
    <li key={p.name}>
      <strong>{p.name}</strong> <span>{p.connections} connections</span> <span className="cv-muted">Messages: {p.messages}</span>{' '}
      <span className="cv-muted">Media: {p.media}</span>
    </li>
  );
  return (
    <Frame title="Contact Network Analysis" picker={<>{picker}{control}</>}>
      <Tiles items={[['Participants', stats.participants.length], ['Connections', stats.pairs.length], ['Density', `${stats.density.toFixed(2)}%`], ['Avg Degree', stats.avgDegree]]} />
      <section className="cv-card">
        <h3>Top Contact Pairs ({pairs.length})</h3>
        {pairs.map(([p, c], i) => (
          <div key={p} className="cv-row">
            <span className="cv-name">
              {i + 1}. {p}
            </span>
            <Bar value={c} max={pairs[0][1]} label={c} />
          </div>
        ))}
      </section>
      <div className="cv-columns">
        <section className="cv-card">
          <h3>Network Hubs (High Connectivity)</h3>
          <ul className="cv-list">{stats.hubs.map(person)}</ul>
        </section>
        <section className="cv-card">
          <h3>Isolated Participants</h3>
          <ul className="cv-list">{stats.isolated.map(person)}</ul>
        </section>
      </div>
      <section className="cv-card">
        <h3>All Participants ({stats.participants.length})</h3>
        <table className="cv-table">
          <thead>
            <tr>
              <th>Participant</th>
              <th>Messages</th>
              <th>Connections</th>
              <th>Media</th>
            </tr>
          </thead>
          <tbody>
            {[...stats.participants].sort((a, b) => b.messages - a.messages).slice(0, 20).map((p) => (
              <tr key={p.name}>
                <td>{p.name}</td>
                <td>{p.messages}</td>
                <td>{p.connections}</td>
                <td>{p.media}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
    </Frame>
  );
}

// ---------- link graph ----------

export function WhatsAppLinkGraph(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [mode, setMode] = useState<'overview' | 'links' | 'hubs' | 'paths'>('overview');
  const [minStrength, setMinStrength] = useState(1);
  const [focus, setFocus] = useState<string | null>(null);
  const messages = file?.messages ?? [];
  const stats = useMemo(() => linkGraphStats(messages, minStrength), [messages, minStrength]);
  const controls = (
    <>
      {picker}
      <label className="cv-picker">
        View Mode:{' '}
        <select
          value={mode}
          onChange={(e) => {
            setMode(e.target.value as typeof mode);
            setFocus(null);
          }}
        >
          <option value="overview">Overview</option>
          <option value="links">Links</option>
          <option value="hubs">Hubs</option>
          <option value="paths">Paths</option>
        </select>
      </label>
      <label className="cv-picker">
        Min Link Strength:{' '}
        <input type="number" min={1} max={50} value={minStrength} onChange={(e) => setMinStrength(Math.max(1, Math.floor(Number(e.target.value) || 1)))} />
      </label>
    </>
  );
  if (!file || messages.length === 0) {
    return (
      <Frame title="Contact Graph & Link Analysis" picker={controls}>
        <Empty>No parsed conversation data available.</Empty>
      </Frame>
    );
  }
  const maxLink = stats.links[0]?.strength ?? 0;
  const linkRow = (l: (typeof stats.links)[number], i?: number) => (
    <div key={`${l.source}\u0000${l.target}`} className="cv-row">
      <span className="cv-name">
        {i !== undefined && `${i + 1}. `}
        {l.source} {l.bidirectional ? '↔' : '→'} {l.target} <span className={`cv-type cv-${l.type}`}>{l.type}</span>
      </span>
      <Bar value={l.strength} max={maxLink} label={`${l.strength} (${l.share.toFixed(1)}%)`} />
    </div>
  );
  const pathLinks = focus ? stats.links.filter((l) => l.source === focus || l.target === focus) : stats.links.slice(0, 15);
  return (
    <Frame title="Contact Graph & Link Analysis" picker={controls}>
      {mode === 'overview' && (
        <>
          <Tiles items={[['Contacts', stats.contacts.length], ['Connections', stats.pairCount], ['Density', `${stats.density.toFixed(2)}%`], ['Bidirectional', stats.bidirectional]]} />
          <section className="cv-card">
            <h3>Top Hubs</h3>
            <ul className="cv-list">
              {stats.contacts.slice(0, 5).map((c) => (
                <li key={c.name}>
                  <strong>{c.name}</strong> <span className="cv-badge">{c.role}</span> <span>Messages: {c.messages}</span> <span>Connections: {c.connections}</span>
                </li>
              ))}
            </ul>
          </section>
          {stats.bridges.length > 0 && (
            <section className="cv-card">
              <h3>Bridge Contacts</h3>
              <ul className="cv-list">
                {stats.bridges.map((c) => (
                  <li key={c.name}>
                    <strong>{c.name}</strong> <span>In: {c.incoming}</span> <span>Out: {c.outgoing}</span>
                  </li>
                ))}
              </ul>
            </section>
          )}
        </>
      )}
      {mode === 'links' && (
        <section className="cv-card">
          <h3>Connection Strength Analysis</h3>
          {stats.links.slice(0, 20).map((l, i) => linkRow(l, i))}
        </section>
      )}
      {mode === 'hubs' && (
        <section className="cv-card">
          <h3>Contact Hubs & Roles</h3>
          <table className="cv-table">
            <thead>
              <tr>
                <th>Contact</th>
                <th>Role</th>
                <th>Messages</th>
                <th>Connections</th>
                <th>Influence</th>
                <th>Avg Response (min)</th>
              </tr>
            </thead>
            <tbody>
              {stats.contacts.map((c) => (
                <tr
                  key={c.name}
                  className="cv-clickable"
                  onClick={() => {
                    setMode('paths');
                    setFocus(c.name);
                  }}
                >
                  <td>{c.name}</td>
                  <td>{c.role}</td>
                  <td>{c.messages}</td>
                  <td>{c.connections}</td>
                  <td>{c.influence}</td>
                  <td>{c.avgResponse ? c.avgResponse : 'N/A'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
      {mode === 'paths' && (
        <section className="cv-card">
          <h3>{focus ? `Paths involving ${focus}` : 'Top Contact Paths'}</h3>
          {focus && (
            <button type="button" className="cv-btn" onClick={() => setFocus(null)}>
              Clear Filter
            </button>
          )}
          {pathLinks.map((l) => linkRow(l))}
        </section>
      )}
    </Frame>
  );
}

// ---------- media ----------

export function WhatsAppMediaAnalysis(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => mediaStats(messages), [messages]);
  if (!file || messages.length === 0) {
    return (
      <Frame title="Media & Attachment Forensics" picker={picker}>
        <Empty>No data available.</Empty>
      </Frame>
    );
  }
  const types = topEntries(stats.types, 10);
  const senders = topEntries(stats.bySender, 10);
  const recent = stats.activity.slice(-50).slice(0, 20);
  const when = (t: number | null) => (t === null ? 'N/A' : new Date(t).toLocaleString());
  return (
    <Frame title="Media & Attachment Forensics" picker={picker}>
      <Tiles items={[['Total Media Items', stats.total], ['⚠️ Suspicious Files', stats.suspicious.length]]} />
      <div className="cv-columns">
        <section className="cv-card">
          <h3>File Types</h3>
          <ul className="cv-list">
            {types.map(([t, c]) => (
              <li key={t}>
                <code>{t}</code> {c}
              </li>
            ))}
          </ul>
        </section>
        <section className="cv-card">
          <h3>Media by Sender</h3>
          <ul className="cv-list">
            {senders.map(([s, c]) => (
              <li key={s}>
                {s} <strong>{c}</strong>
              </li>
            ))}
          </ul>
        </section>
      </div>
      {stats.suspicious.length > 0 && (
        <section className="cv-card cv-alert">
          <h3>🚨 Suspicious Executable Files</h3>
          <ul className="cv-list">
            {stats.suspicious.slice(0, 10).map((s, i) => (
              <li key={i}>
                <span>From: {s.sender}</span> <span className="cv-text">File: {s.text}</span> <span className="cv-muted">{when(s.time)}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section className="cv-card">
        <h3>Recent Media Activity</h3>
        <ul className="cv-list">
          {recent.map((a, i) => (
            <li key={i} className="cv-text">
              {a.sender} - {a.type} - {a.text}...
            </li>
          ))}
        </ul>
      </section>
    </Frame>
  );
}

// ---------- insights ----------

export function WhatsAppInsights(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => insightStats(messages), [messages]);
  if (!file || messages.length === 0) {
    return (
      <Frame title="AI Insights & Analysis" picker={picker}>
        <Empty>No data available.</Empty>
      </Frame>
    );
  }
  return (
    <Frame title="AI Insights & Analysis" picker={picker}>
      <Tiles items={[['Positive Sentiment', `${stats.positive}%`], ['Neutral Sentiment', `${stats.neutral}%`], ['Negative Sentiment', `${stats.negative}%`]]} />
      <div className="cv-columns">
        <section className="cv-card">
          <h3>Top Keywords</h3>
          <ul className="cv-list">
            {stats.keywords.map(([w, c]) => (
              <li key={w}>
                {w} <strong>{c}x</strong>
              </li>
            ))}
          </ul>
        </section>
        <section className="cv-card">
          <h3>Detected Entities (URLs, Phones)</h3>
          {stats.entities.length ? (
            <ul className="cv-list">
              {stats.entities.map((e) => (
                <li key={e} className="cv-text">
                  {e}
                </li>
              ))}
            </ul>
          ) : (
            <Empty>No entities detected.</Empty>
          )}
        </section>
      </div>
      <section className="cv-card">
        <h3>Summary</h3>
        <p>{messages.length ? `Conversation with ${stats.participants} participants` : ''}</p>
      </section>
    </Frame>
  );
}

// ---------- timeline ----------

const WEEK_DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

export function WhatsAppTimeline(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [mode, setMode] = useState<'hourly' | 'daily' | 'heatmap' | 'senders'>('hourly');
  const messages = file?.messages ?? [];
  const stats = useMemo(() => timelineStats(messages), [messages]);
  const controls = (
    <>
      {picker}
      <label className="cv-picker">
        View Mode:{' '}
        <select value={mode} onChange={(e) => setMode(e.target.value as typeof mode)}>
          <option value="hourly">Hourly</option>
          <option value="daily">Daily</option>
          <option value="heatmap">Heatmap</option>
          <option value="senders">Senders</option>
        </select>
      </label>
    </>
  );
  if (!file || messages.length === 0) {
    return (
      <Frame title="Timeline & Activity Analysis" picker={controls}>
        <Empty>No parsed conversation data available.</Empty>
      </Frame>
    );
  }
  const maxHour = Math.max(0, ...stats.hourly);
  const maxDay = Math.max(0, ...stats.daily.map((d) => d.count));
  const maxCell = Math.max(0, ...stats.heatmap.flat());
  return (
    <Frame title="Timeline & Activity Analysis" picker={controls}>
      <Tiles
        items={[
          ['Peak Hour', `${hh(stats.peakHour)} (${stats.hourly[stats.peakHour]} messages)`],
          ['Peak Day', stats.peakDay ?? 'N/A'],
          ['Quietest Hour', hh(stats.quietestHour)],
          ['Total Hours', stats.activeHours],
        ]}
      />
      {mode === 'hourly' && (
        <section className="cv-card">
          <h3>Hourly Message Distribution</h3>
          <div className="cv-columns-chart">
            {stats.hourly.map((c, h) => (
              <div key={h} className="cv-col" title={`${h}:00 - ${c} messages`}>
                <div className="cv-col-fill" style={{ height: `${Math.max(2, maxHour ? (c / maxHour) * 150 : 0)}px` }} />
                <span>{h}h</span>
              </div>
            ))}
          </div>
        </section>
      )}
      {mode === 'daily' && (
        <section className="cv-card">
          <h3>Daily Message Volume ({stats.daily.length} days)</h3>
          {stats.daily.map((d) => {
            const pct = maxDay ? (d.count / maxDay) * 100 : 0;
            return (
              <div key={d.label} className="cv-row">
                <span className="cv-name">{d.label}</span>
                <div className="cv-bar">
                  <div className="cv-bar-fill" style={{ width: `${pct}%` }}>
                    {pct > 15 && <span className="cv-inside">{d.count}</span>}
                  </div>
                  {pct <= 15 && <span className="cv-bar-label">{d.count}</span>}
                </div>
              </div>
            );
          })}
        </section>
      )}
      {mode === 'heatmap' && (
        <section className="cv-card">
          <h3>Activity Heatmap (Day of Week × Hour)</h3>
          <table className="cv-heatmap">
            <tbody>
              {stats.heatmap.map((row, d) => (
                <tr key={d}>
                  <th>{WEEK_DAYS[d]}</th>
                  {row.map((c, h) => (
                    <td key={h} title={`${WEEK_DAYS[d]} ${h}:00 - ${c} messages`} style={{ backgroundColor: `rgba(37, 99, 235, ${maxCell ? c / maxCell : 0})` }} />
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          <div className="cv-legend">
            Low
            {[0, 0.25, 0.5, 0.75, 1].map((s) => (
              <span key={s} style={{ backgroundColor: `rgba(37, 99, 235, ${s})` }} />
            ))}
            High
          </div>
        </section>
      )}
      {mode === 'senders' && (
        <section className="cv-card">
          <h3>Top Senders Hourly Activity</h3>
          {stats.senderHourly.map((s) => {
            const max = Math.max(0, ...s.hours);
            return (
              <div key={s.sender} className="cv-sender-hours">
                <strong>{s.sender}</strong>
                <div className="cv-columns-chart cv-small">
                  {s.hours.map((c, h) => (
                    <div key={h} className="cv-col" title={`${h}:00 - ${c} messages`}>
                      <div className="cv-col-fill" style={{ height: `${Math.max(2, max ? (c / max) * 60 : 0)}px` }} />
                    </div>
                  ))}
                </div>
                <div className="cv-axis">
                  <span>0h</span>
                  <span>23h</span>
                </div>
              </div>
            );
          })}
        </section>
      )}
    </Frame>
  );
}

// ---------- anomalies ----------

export function WhatsAppAnomalies(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => anomalyStats(messages), [messages]);
  if (!file || messages.length === 0) {
    return (
      <Frame title="Media Forensics & Anomalies" picker={picker}>
        <Empty>No data available.</Empty>
      </Frame>
    );
  }
  return (
    <Frame title="Media Forensics & Anomalies" picker={picker}>
      <Tiles items={[['Rapid Message Bursts', stats.bursts.length], ['Large Time Gaps', stats.gaps.length], ['Deleted Messages', stats.deleted], ['Total Messages', messages.length]]} />
      <div className="cv-columns">
        <section className="cv-card">
          <h3>⚠️ Rapid Message Bursts</h3>
          <ul className="cv-list">
            {stats.bursts.slice(0, 10).map((b) => (
              <li key={b.index}>
                {b.sender}: 11 messages in {b.span}
              </li>
            ))}
          </ul>
        </section>
        <section className="cv-card">
          <h3>📊 Large Time Gaps</h3>
          <ul className="cv-list">
            {stats.gaps.slice(0, 10).map((g) => (
              <li key={g.index}>
                <strong>{g.hours} hours gap</strong>{' '}
                <span className="cv-muted">
                  {new Date(g.from).toLocaleString()} → {new Date(g.to).toLocaleString()}
                </span>
              </li>
            ))}
          </ul>
        </section>
      </div>
    </Frame>
  );
}

// The WhatsApp data grid view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { useWhatsAppFiles } from './WhatsAppContext';
import { filterGrid, gridCsv, gridStats, initialGridFilter, isGridMedia, timeOrNA, wordCount, senderOf, type GridFilter } from './whatsAppAnalysis';
import { utcDay, fileLabel, saveText, Frame, Tiles, Empty } from './whatsAppViewKit';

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

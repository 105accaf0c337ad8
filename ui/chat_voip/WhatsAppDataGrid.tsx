// The WhatsApp data grid view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import { csvBlob, downloadBlob } from '../base/exportUtils';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { useWhatsAppFiles } from './WhatsAppContext';
import type { WhatsAppMessage } from './whatsAppRecords';
import { filterGrid, gridCsv, gridStats, initialGridFilter, isGridMedia, timeOrNA, wordCount, senderOf, type GridFilter, type SenderRow } from './whatsAppAnalysis';
import { utcDay, fileLabel, saveText, Frame, Tiles, Empty } from './whatsAppViewKit';

const SENDER_COLUMNS: ReadonlyArray<TableColumn<SenderRow>> = [
  { label: 'Sender', cell: (s) => s.sender },
  { label: 'Messages', cell: (s) => s.messages },
  { label: 'Media', cell: (s) => s.media },
  { label: 'Avg Length', cell: (s) => s.avgLength },
  { label: 'Total Chars', cell: (s) => s.totalChars },
  { label: 'Words', cell: (s) => s.words },
];

const MESSAGE_COLUMNS: ReadonlyArray<TableColumn<WhatsAppMessage>> = [
  { label: 'Timestamp', cell: (m) => timeOrNA(m) },
  { label: 'Sender', cell: (m) => senderOf(m) },
  {
    label: 'Message',
    cellClass: 'cv-text',
    cell: (m) => (
      <>
        {isGridMedia(m.text) && <span className="cv-badge">&lt;media&gt;</span>} {m.text}
      </>
    ),
  },
  { label: 'Length', cell: (m) => m.text.length },
  { label: 'Words', cell: (m) => wordCount(m.text) },
  { label: 'Type', cell: (m) => (isGridMedia(m.text) ? 'M' : 'T') },
];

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
    if (format === 'csv') downloadBlob(csvBlob(gridCsv(filtered)), name);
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
          <SortTable columns={SENDER_COLUMNS} rows={senders} rowKey={(s) => s.sender} className="cv-table" />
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
          <SortTable columns={MESSAGE_COLUMNS} rows={shown} rowKey={(m) => m.id} className="cv-table" testId="wa-grid" />
          <p className="cv-muted">Displaying {shown.length} messages (max 1000 per view)</p>
        </section>
      )}
    </Frame>
  );
}

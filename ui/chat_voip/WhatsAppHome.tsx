// The WhatsApp home view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { homeMessages, homeStats, timeOrNA, senderOf, type HomeSort } from './whatsAppAnalysis';
import type { WhatsAppMessage } from './whatsAppRecords';
import { hh, useChosenFile, Frame, Tiles, Bar, Empty } from './whatsAppViewKit';

const MESSAGE_COLUMNS: ReadonlyArray<TableColumn<WhatsAppMessage>> = [
  { label: 'Time', cell: (m) => timeOrNA(m) },
  { label: 'Sender', cell: (m) => senderOf(m) },
  { label: 'Message', cell: (m) => m.text || '(empty)', cellClass: 'cv-text' },
];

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
        <SortTable columns={MESSAGE_COLUMNS} rows={list.shown} rowKey={(m) => m.id} className="cv-table" />
        <p className="cv-muted">
          Showing {list.matches} of {messages.length} messages (max 200 per view)
        </p>
      </section>
    </Frame>
  );
}

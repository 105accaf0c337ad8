// The WhatsApp contact network view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { networkStats, type NetworkParticipant } from './whatsAppAnalysis';
import { useChosenFile, Frame, Tiles, Bar, EmptyFrame } from './whatsAppViewKit';

const PARTICIPANT_COLUMNS: ReadonlyArray<TableColumn<NetworkParticipant>> = [
  { label: 'Participant', cell: (p) => p.name },
  { label: 'Messages', cell: (p) => p.messages },
  { label: 'Connections', cell: (p) => p.connections },
  { label: 'Media', cell: (p) => p.media },
];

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
  if (!file || messages.length === 0) return <EmptyFrame title="Contact Network Analysis" picker={picker}>No parsed conversation data available for network visualization.</EmptyFrame>;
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
          {stats.isolated.length > 0 ? <ul className="cv-list" data-testid="cv-isolated">{stats.isolated.map(person)}</ul>
            : <p className="muted">None: every participant has a connection.</p>}
        </section>
      </div>
      <section className="cv-card">
        <h3>All Participants ({stats.participants.length})</h3>
        <SortTable columns={PARTICIPANT_COLUMNS} rows={[...stats.participants].sort((a, b) => b.messages - a.messages).slice(0, 20)} rowKey={(p) => p.name} className="cv-table" />
      </section>
    </Frame>
  );
}

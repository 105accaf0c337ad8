// The WhatsApp link graph view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { linkGraphStats, type LinkContact } from './whatsAppAnalysis';
import { useChosenFile, Frame, Tiles, Bar, EmptyFrame } from './whatsAppViewKit';

const HUB_COLUMNS: ReadonlyArray<TableColumn<LinkContact>> = [
  { label: 'Contact', cell: (c) => c.name },
  { label: 'Role', cell: (c) => c.role },
  { label: 'Messages', cell: (c) => c.messages },
  { label: 'Connections', cell: (c) => c.connections },
  { label: 'Influence', cell: (c) => c.influence },
  { label: 'Avg Response (min)', cell: (c) => (c.avgResponse ? c.avgResponse : 'N/A') },
];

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
  if (!file || messages.length === 0) return <EmptyFrame title="Contact Graph & Link Analysis" picker={controls}>No parsed conversation data available.</EmptyFrame>;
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
          <SortTable columns={HUB_COLUMNS} rows={stats.contacts} rowKey={(c) => c.name} className="cv-table" rowClass={() => 'cv-clickable'}
            rowProps={(c) => ({
              onClick: () => {
                setMode('paths');
                setFocus(c.name);
              },
            })} />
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

// The WhatsApp conversation view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { conversationStats, type ConversationSender } from './whatsAppAnalysis';
import { hh, useChosenFile, Frame, Tiles, Bar, EmptyFrame } from './whatsAppViewKit';

const senderColumns = (setFocus: (sender: string) => void): ReadonlyArray<TableColumn<ConversationSender>> => [
  {
    label: 'Sender',
    cell: (s) => (
      <button type="button" className="cv-link" onClick={() => setFocus(s.sender)}>
        {s.sender}
      </button>
    ),
  },
  { label: 'Messages', cell: (s) => s.messages },
  { label: 'Avg Length', cell: (s) => s.avgLength },
  { label: 'Response (min)', cell: (s) => s.avgResponse },
  { label: 'Media', cell: (s) => s.media },
];

export function WhatsAppConversationAnalysis(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const [tab, setTab] = useState<'overview' | 'interactions' | 'patterns' | 'timeline'>('overview');
  const [focus, setFocus] = useState<string | null>(null);
  const messages = file?.messages ?? [];
  const stats = useMemo(() => conversationStats(messages), [messages]);
  if (!file || messages.length === 0) return <EmptyFrame title="Conversation Analysis" picker={picker}>No WhatsApp file selected or file contains no parsed messages.</EmptyFrame>;
  const topMax = stats.topSenders[0]?.messages ?? 0;
  const patterns = stats.patterns.slice(0, 15);
  const maxHour = Math.max(0, ...stats.hourly);
  const focused = focus ? stats.senders.find((s) => s.sender === focus) : undefined;
  // The focus shows where it was chosen (Overview's senders) as well as in Patterns.
  const focusCard = focused && (
    <section className="cv-card" data-testid="cv-focus">
      <h3>📌 Focus: {focused.sender}</h3>
      <Tiles items={[['Messages', focused.messages], ['Avg Length', focused.avgLength], ['Avg Response (min)', focused.avgResponse]]} />
    </section>
  );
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
                <button type="button" className={`cv-link${s.sender === focus ? ' active' : ''}`} aria-pressed={s.sender === focus} onClick={() => setFocus(s.sender)}>
                  {s.sender}
                </button>
                <Bar value={s.messages} max={topMax} label={s.messages} />
              </div>
            ))}
          </section>
          {focusCard}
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
          <SortTable className="cv-table" rows={patterns} rowKey={([p]) => p} columns={[
            { label: 'Pattern', cell: ([p]) => p },
            { label: 'Count', cell: ([, c]) => c },
            { label: 'Frequency', cell: ([, c]) => <Bar value={c} max={patterns[0][1]} /> },
          ]} />
        </section>
      )}
      {tab === 'patterns' && (
        <>
          {focusCard}
          <section className="cv-card">
            <h3>📈 Sender Statistics</h3>
            <SortTable className="cv-table" rows={stats.senders} rowKey={(s) => s.sender} columns={senderColumns(setFocus)} />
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

// The WhatsApp media view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { mediaStats, topEntries } from './whatsAppAnalysis';
import { useChosenFile, Frame, Tiles, EmptyFrame } from './whatsAppViewKit';

export function WhatsAppMediaAnalysis(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => mediaStats(messages), [messages]);
  if (!file || messages.length === 0) return <EmptyFrame title="Media & Attachment Forensics" picker={picker}>No data available.</EmptyFrame>;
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

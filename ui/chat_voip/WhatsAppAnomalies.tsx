// The WhatsApp anomalies view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { anomalyStats } from './whatsAppAnalysis';
import { useChosenFile, Frame, Tiles, EmptyFrame } from './whatsAppViewKit';

export function WhatsAppAnomalies(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => anomalyStats(messages), [messages]);
  if (!file || messages.length === 0) return <EmptyFrame title="Media Forensics & Anomalies" picker={picker}>No data available.</EmptyFrame>;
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

// The WhatsApp insights view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { insightStats } from './whatsAppAnalysis';
import { useChosenFile, Frame, Tiles, Empty, EmptyFrame } from './whatsAppViewKit';

export function WhatsAppInsights(_props: Partial<ViewProps>) {
  const [file, picker] = useChosenFile();
  const messages = file?.messages ?? [];
  const stats = useMemo(() => insightStats(messages), [messages]);
  if (!file || messages.length === 0) return <EmptyFrame title="AI Insights & Analysis" picker={picker}>No data available.</EmptyFrame>;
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

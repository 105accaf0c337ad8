// The WhatsApp timeline view: what whatsAppAnalysis.ts computes from the chosen
// chat export's messages. Chat text is always rendered as text.
import { useMemo, useState } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { timelineStats } from './whatsAppAnalysis';
import { hh, useChosenFile, Frame, Tiles, EmptyFrame } from './whatsAppViewKit';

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
  if (!file || messages.length === 0) return <EmptyFrame title="Timeline & Activity Analysis" picker={controls}>No parsed conversation data available.</EmptyFrame>;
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

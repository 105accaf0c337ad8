// The SMS dashboard (totals, daily volume, top senders and recipients) and
// the activity timeline (daily volume with CSV export); both use the same
// daily aggregation of the filtered records.
import { useMemo, type ReactNode } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useSMSContext } from './SMSContext';
import { smsDailyActivity, smsDashboard, timelineBarSize, type SmsDailyActivity, type SmsPartyCount } from './smsDailyActivity';
import { utcDateStamp } from './smsKeys';
import './sms.css';

/** dd/mm/yyyy of a yyyy-mm-dd day (the date part of the shared date-time form). */
const dayLabel = (date: string) => `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
const grouped = (n: number) => n.toLocaleString();
const SERIES: Record<string, string> = { sent: 'Sent', received: 'Received', total: 'Total' };

function DailyChart({ days, height, barSize, yLabel }: { days: SmsDailyActivity[]; height: number; barSize: number; yLabel?: string }) {
  const data = days.map((d) => ({ ...d, label: dayLabel(d.date) }));
  return (
    <ResponsiveContainer width="100%" height={height}>
      <BarChart data={data} margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" />
        <YAxis allowDecimals={false} label={yLabel ? { value: yLabel, angle: -90, position: 'insideLeft' } : undefined} />
        <Tooltip formatter={(value, name) => [value, SERIES[String(name)] ?? String(name)]} />
        <Legend formatter={(value) => SERIES[String(value)] ?? String(value)} />
        <Bar dataKey="sent" name="sent" stackId="day" fill="#3b82f6" barSize={barSize} isAnimationActive={false} />
        <Bar dataKey="received" name="received" stackId="day" fill="#10b981" barSize={barSize} isAnimationActive={false} />
      </BarChart>
    </ResponsiveContainer>
  );
}

function TopChart({ data, name, color }: { data: SmsPartyCount[]; name: string; color: string }) {
  return (
    <ResponsiveContainer width="100%" height={Math.max(180, data.length * 30 + 40)}>
      <BarChart data={data} layout="vertical" margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
        <CartesianGrid strokeDasharray="3 3" horizontal={false} />
        <XAxis type="number" allowDecimals={false} />
        <YAxis type="category" dataKey="number" width={120} />
        <Tooltip />
        <Bar dataKey="count" name={name} fill={color} maxBarSize={28} isAnimationActive={false} />
      </BarChart>
    </ResponsiveContainer>
  );
}

export function SmsDashboardView(_props: ViewProps) {
  const { filteredSMSRecords } = useSMSContext();
  const dashboard = useMemo(() => smsDashboard(filteredSMSRecords), [filteredSMSRecords]);
  const days = useMemo(() => smsDailyActivity(filteredSMSRecords), [filteredSMSRecords]);
  if (filteredSMSRecords.length === 0) return <div className="sms-view"><p className="sms-notice card">No SMS data available for dashboard.</p></div>;
  const t = dashboard.totals;
  const cards: Array<[string, number, string?]> = [
    ['Total SMS', t.totalSMS],
    ['Sent SMS (SMSMO)', t.sentSMS],
    ['Received SMS (SMSMT)', t.receivedSMS],
    ['Unique Numbers', t.uniqueInitiators + t.uniqueRecipients, `Initiators: ${grouped(t.uniqueInitiators)}, Recipients: ${grouped(t.uniqueRecipients)}`],
  ];
  return (
    <div className="sms-view" data-testid="sms-dashboard">
      <div>
        <h2>SMS Analytics Dashboard</h2>
        <p className="sms-sub">Overview of SMS activity based on current filters.</p>
      </div>
      <div className="sms-cards">
        {cards.map(([label, value, note]) => (
          <div key={label} className="card sms-stat" data-stat={label}>
            <span className="sms-stat-label">{label}</span>
            <span className="sms-stat-value">{grouped(value)}</span>
            {note && <span className="sms-stat-label">{note}</span>}
          </div>
        ))}
      </div>
      <div className="card">
        <h3>Daily SMS Volume</h3>
        {days.length === 0 ? <p className="sms-notice">No daily activity data.</p> : <DailyChart days={days} height={300} barSize={20} />}
      </div>
      <div className="sms-charts">
        <div className="card">
          <h3>Top Senders (SMSMO Initiators)</h3>
          {dashboard.topSenders.length === 0 ? <p className="sms-notice">No sender data.</p> : <TopChart data={dashboard.topSenders} name="SMS Sent" color="#f59e0b" />}
        </div>
        <div className="card">
          <h3>Top Recipients (SMSMT Recipients)</h3>
          {dashboard.topRecipients.length === 0 ? <p className="sms-notice">No recipient data.</p> : <TopChart data={dashboard.topRecipients} name="SMS Received" color="#ef4444" />}
        </div>
      </div>
    </div>
  );
}

export const TIMELINE_CSV_HEADERS = ['Date', 'Sent SMS', 'Received SMS', 'Total SMS'];
export const timelineCsvName = (now?: Date) => `sms_daily_activity_timeline_${utcDateStamp(now)}.csv`;

export function SmsTimelineView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  // While the store is busy the timeline shows no days.
  const days = useMemo(() => (isLoading ? [] : smsDailyActivity(filteredSMSRecords)), [filteredSMSRecords, isLoading]);
  const wrap = (body: ReactNode) => <div className="sms-view">{body}</div>;
  if (isLoading && days.length === 0) return <LoadingSpinner message="Loading SMS activity data..." />;
  if (uploadedSMSFiles.length === 0) return wrap(<p className="sms-notice card">Please upload SMS data files to view the activity timeline.</p>);
  const exportDays = () => {
    if (days.length === 0) {
      window.alert('No data to export.');
      return;
    }
    downloadCSV(timelineCsvName(), days.map((d) => [d.date, String(d.sent), String(d.received), String(d.total)]), TIMELINE_CSV_HEADERS);
  };
  return (
    <div className="sms-view" data-testid="sms-timeline">
      <div className="sms-toolbar">
        <div>
          <h2>SMS Activity Timeline</h2>
          <p className="sms-sub">Daily breakdown of sent and received SMS messages.</p>
        </div>
        {days.length > 0 && <button type="button" className="btn btn-small btn-primary" onClick={exportDays}>Export Timeline Data</button>}
      </div>
      {days.length === 0 ? (
        <div className="card">
          <p className="sms-notice">No SMS activity found for the current filters.</p>
          <p className="sms-hint">Try adjusting global filters or ensure data has timestamps.</p>
        </div>
      ) : (
        <div className="card">
          <h3>Daily SMS Volume</h3>
          <DailyChart days={days} height={400} barSize={timelineBarSize(days.length)} yLabel="SMS Count" />
        </div>
      )}
    </div>
  );
}

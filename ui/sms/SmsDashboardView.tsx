// The SMS dashboard: totals, daily volume, top senders and recipients of
// the filtered records.
import { useMemo } from 'react';
import { TopBarChart } from '../base/TopBarChart';
import type { ViewProps } from '../base/viewTypes';
import { useSMSContext } from './SMSContext';
import { SmsDailyChart } from './SmsDailyChart';
import { smsDailyActivity, smsDashboard, type SmsPartyCount } from './smsDailyActivity';
import './sms.css';

const grouped = (n: number) => n.toLocaleString();

function TopChart({ data, name, color }: { data: SmsPartyCount[]; name: string; color: string }) {
  return <TopBarChart data={data} labelKey="number" valueKey="count" name={name} color={color} labelWidth={120} rowHeight={30} maxBarSize={28} />;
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
    // Each number once, whether it sent, received or both; the two sides' own counts beneath.
    ['Unique Numbers', t.uniqueNumbers, `Initiators: ${grouped(t.uniqueInitiators)}, Recipients: ${grouped(t.uniqueRecipients)}`],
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
      <p className="sms-sub">Unique Numbers counts each number once, whether it sent, received or both, however the files spell it.</p>
      <div className="card">
        <h3>Daily SMS Volume</h3>
        {days.length === 0 ? <p className="sms-notice">No daily activity data.</p> : <SmsDailyChart days={days} height={300} barSize={20} />}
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

// bKash service views: cash flow by agent, airtime, merchant payments and
// send money, over the globally filtered bKash records.
import { useMemo, type ReactNode } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV } from '../base/exportUtils';
import { useBkashContext } from './StatementContexts';
import { formatShortMoney } from './amountForms';
import { bkashAirtime, bkashCashFlow, bkashPayments, bkashSendMoney, type AgentEntry } from './bkashServices';
import { StatCard, dayLabel } from './StatementDashboards';
import './mobileMoney.css';

const when = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms));
const two = (n: number) => n.toFixed(2);
const view = (testId: string, body: ReactNode) => <div className="mm-view" data-testid={testId}>{body}</div>;
const notice = (testId: string, text: string) => view(testId, <p className="mm-empty-inline">{text}</p>);

function exportList(name: string, headers: string[], rows: unknown[][]) {
  if (rows.length === 0) {
    window.alert('No data to export.');
    return;
  }
  downloadCSV(name, rows, headers);
}

function AgentTable({ title, agents }: { title: string; agents: AgentEntry[] }) {
  return (
    <div className="card mm-chart">
      <h3>{title}</h3>
      {agents.length === 0 ? <p className="mm-chart-empty">No data.</p> : (
        <table className="mm-table">
          <thead><tr><th>Agent/Number</th><th>Total Amount</th><th>Count</th></tr></thead>
          <tbody>
            {agents.slice(0, 5).map((a) => (
              <tr key={a.agent}><td>{a.agent}</td><td className="mm-num-cell">{formatShortMoney(a.amount)}</td><td className="mm-num-cell">{a.count}</td></tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function BkashCashFlow() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const f = useMemo(() => bkashCashFlow(records), [records]);
  if (f.cashIn.count === 0 && f.cashOut.count === 0) {
    return notice('bkash-cash-flow', "No 'Cash In' or 'Cash Out' transactions found in the current bKash data.");
  }
  const days = f.daily.map((d) => ({ ...d, label: dayLabel(d.date) }));
  return view('bkash-cash-flow', (
    <>
      <div>
        <h2>bKash Cash Flow Analysis</h2>
        <p className="mm-sub">Analysis of Cash In and Cash Out transactions. Identified Statement Owner: {f.statementOwner ?? 'N/A'}</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Cash In" value={formatShortMoney(f.cashIn.total)} extra={`${f.cashIn.count} transactions`} accent="#10b981" />
        <StatCard title="Total Cash Out" value={formatShortMoney(f.cashOut.total)} extra={`${f.cashOut.count} transactions`} accent="#ef4444" />
        <StatCard title="Unique Cash-In Agents" value={String(f.cashIn.agents.length)} accent="#0ea5e9" />
        <StatCard title="Unique Cash-Out Agents" value={String(f.cashOut.agents.length)} accent="#f97316" />
      </div>
      <div className="mm-charts">
        <AgentTable title="Top 5 Cash-In Sources (Agents)" agents={f.cashIn.agents} />
        <AgentTable title="Top 5 Cash-Out Destinations (Agents)" agents={f.cashOut.agents} />
      </div>
      <div className="card mm-chart" data-chart="Daily Cash Flow (In vs Out)">
        <h3>Daily Cash Flow (In vs Out)</h3>
        <ResponsiveContainer width="100%" height={300}>
          <BarChart data={days} margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
            <CartesianGrid strokeDasharray="3 3" vertical={false} />
            <XAxis dataKey="label" />
            <YAxis tickFormatter={(v: number) => `${(v / 1000).toFixed(1).replace(/\.0$/, "")}k`} />
            <Tooltip formatter={(v) => formatShortMoney(v)} />
            <Legend />
            <Bar dataKey="cashIn" name="Cash In" fill="#10b981" isAnimationActive={false} />
            <Bar dataKey="cashOut" name="Cash Out" fill="#ef4444" isAnimationActive={false} />
          </BarChart>
        </ResponsiveContainer>
      </div>
    </>
  ));
}

export function BkashAirtime() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, entries } = useMemo(() => bkashAirtime(records), [records]);
  if (entries.length === 0) return notice('bkash-airtime', "No 'Airtime Topup' or 'Mobile Recharge' transactions found in the current bKash data.");
  const rows = entries.map((e) => [e.number, two(e.totalAmount), e.rechargeCount, when(e.firstRecharge), when(e.lastRecharge)]);
  return view('bkash-airtime', (
    <>
      <div className="mm-toolbar">
        <div>
          <h2>bKash Airtime Analysis</h2>
          <p className="mm-sub">Total Airtime Purchased: {two(total)} BDT across {entries.length} unique numbers.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small"
          onClick={() => exportList('bkash_airtime_analysis.csv', ['Recharged Number', 'Total Amount (BDT)', 'Recharge Count', 'First Recharge', 'Last Recharge'], rows)}>
          Export List
        </button>
      </div>
      <div className="mm-table-wrap">
        <table className="mm-table" data-testid="mm-service-table">
          <thead><tr><th>Recharged Number</th><th>Total Amount (BDT)</th><th>Frequency</th><th>First Recharge</th><th>Last Recharge</th></tr></thead>
          <tbody>{rows.map((r) => <tr key={String(r[0])}>{r.map((c, i) => <td key={i}>{String(c)}</td>)}</tr>)}</tbody>
        </table>
      </div>
    </>
  ));
}

export function BkashPayment() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, entries } = useMemo(() => bkashPayments(records), [records]);
  if (entries.length === 0) return notice('bkash-payment', "No 'Payment' transactions found in the current bKash data.");
  const rows = entries.map((e) => [e.merchantAccount, e.merchantName ?? 'N/A', two(e.totalAmount), e.paymentCount]);
  return view('bkash-payment', (
    <>
      <div className="mm-toolbar">
        <div>
          <h2>bKash Payment &amp; Merchant Analysis</h2>
          <p className="mm-sub">Total Paid to Merchants: {two(total)} BDT across {entries.length} unique merchants.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small"
          onClick={() => exportList('bkash_payment_analysis.csv', ['Merchant Account', 'Merchant Name', 'Total Paid (BDT)', 'Payment Count'], rows)}>
          Export List
        </button>
      </div>
      <div className="mm-table-wrap">
        <table className="mm-table" data-testid="mm-service-table">
          <thead><tr><th>Merchant Account</th><th>Merchant Name</th><th>Total Paid (BDT)</th><th>Frequency</th></tr></thead>
          <tbody>{rows.map((r) => <tr key={String(r[0])}>{r.map((c, i) => <td key={i}>{String(c)}</td>)}</tr>)}</tbody>
        </table>
      </div>
    </>
  ));
}

export function BkashSendMoney() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, count, entries } = useMemo(() => bkashSendMoney(records), [records]);
  if (count === 0) return notice('bkash-send-money', "No 'Send Money' transactions found in the current bKash data.");
  const rows = entries.map((e) => [e.number, two(e.totalAmountSent), e.transactionCount, when(e.firstTransaction), when(e.lastTransaction)]);
  return view('bkash-send-money', (
    <>
      <div className="mm-toolbar">
        <div>
          <h2>bKash Send Money Analysis</h2>
          <p className="mm-sub">Analysis of all 'Send Money' transactions from the statement account.</p>
        </div>
        <button type="button" className="btn btn-primary btn-small"
          onClick={() => exportList('bkash_send_money_analysis.csv', ['Recipient Number', 'Total Amount Sent (BDT)', 'Transaction Count', 'First Transaction', 'Last Transaction'], rows)}>
          Export List
        </button>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Amount Sent" value={formatShortMoney(total)} accent="#d946ef" />
        <StatCard title="Total Transactions" value={String(count)} accent="#6366f1" />
        <StatCard title="Unique Recipients" value={String(entries.length)} accent="#0ea5e9" />
      </div>
      <h3>Top Send Money Recipients</h3>
      <div className="mm-table-wrap">
        <table className="mm-table" data-testid="mm-service-table">
          <thead><tr><th>Recipient Number</th><th>Total Amount Sent (BDT)</th><th>Frequency</th><th>First Transaction</th><th>Last Transaction</th></tr></thead>
          <tbody>{rows.map((r) => <tr key={String(r[0])}>{r.map((c, i) => <td key={i}>{String(c)}</td>)}</tr>)}</tbody>
        </table>
      </div>
    </>
  ));
}

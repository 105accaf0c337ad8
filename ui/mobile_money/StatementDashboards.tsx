// The Nagad and bKash transaction dashboards: cards, daily volume, balance
// trend and distributions, each chart with its own CSV export.
import { useMemo, type ReactNode } from 'react';
import {
  Bar, CartesianGrid, Cell, ComposedChart, Legend, Line, LineChart, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis,
} from 'recharts';
import { TopBarChart } from '../base/TopBarChart';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV } from '../base/exportUtils';
import { useBkashContext, useNagadContext } from './StatementContexts';
import { formatAxisMoney, formatMoney } from './amountForms';
import { bkashDashboard, nagadDashboard, thinPoints, withTooltipDate, type BalancePoint, type NameValue, type PartyCount } from './statementDashboard';
import './mobileMoney.css';

export const NAGAD_COLOURS = ['#3b82f6', '#10b981', '#f59e0b', '#ef4444', '#8b5cf6', '#ec4899', '#6366f1', '#f97316', '#06b6d4', '#d946ef'];
export const BKASH_COLOURS = ['#ec4899', '#ef4444', '#f97316', '#eab308', '#22c55e', '#0ea5e9', '#6366f1', '#db2777', '#d97706', '#ca8a04'];

/** dd/mm/yyyy of a yyyy-mm-dd day: the date part of the shared date-time form. */
export const dayLabel = (date: string) => `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
const datePart = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms).slice(0, 10));

/** Writes one chart's rows; absent cells become "N/A". */
export function exportChart(prefix: string, key: string, columns: readonly string[], rows: ReadonlyArray<Record<string, unknown>>): void {
  if (rows.length === 0) {
    window.alert(`No data to export for ${key}.`);
    return;
  }
  const cells = rows.map((r) => columns.map((c) => (r[c] === undefined || r[c] === null || r[c] === '' ? 'N/A' : r[c])));
  downloadCSV(`${prefix}_dashboard_${key.toLowerCase()}.csv`, cells, columns);
}

export function StatCard({ title, value, extra, accent }: { title: string; value: string; extra?: string; accent: string }) {
  return (
    <div className="card mm-stat" data-stat={title} style={{ borderTopColor: accent }}>
      <span className="mm-stat-title">{title}</span>
      <span className="mm-stat-value">{value}</span>
      {extra && <span className="mm-stat-extra">{extra}</span>}
    </div>
  );
}

function ChartCard({ title, onExport, children }: { title: string; onExport: () => void; children: ReactNode }) {
  return (
    <div className="card mm-chart" data-chart={title}>
      <div className="mm-chart-head">
        <h3>{title}</h3>
        <button type="button" className="btn btn-small" onClick={onExport}>Export</button>
      </div>
      {children}
    </div>
  );
}

const Empty = ({ text }: { text: string }) => <p className="mm-chart-empty">{text}</p>;

// Counts are stacked bars on the left axis; the day's amounts are thin lines on the right one.
function DailyChart({ data, bars, amounts }: {
  data: ReadonlyArray<{ date: string }>;
  bars: Array<[string, string, string]>;
  amounts: Array<[string, string, string]>;
}) {
  const rows = data.map((d) => ({ ...d, label: dayLabel(d.date) }));
  return (
    <ResponsiveContainer width="100%" height={300}>
      <ComposedChart data={rows} margin={{ left: 8, right: 8, top: 8, bottom: 30 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" angle={-35} textAnchor="end" interval="preserveStartEnd" height={50} />
        <YAxis yAxisId="count" allowDecimals={false} label={{ value: 'Txn Count', angle: -90, position: 'insideLeft' }} />
        <YAxis yAxisId="amount" orientation="right" tickFormatter={(v) => formatAxisMoney(v)} width={90}
          label={{ value: 'Amount', angle: 90, position: 'insideRight' }} />
        <Tooltip formatter={(v, name) => (amounts.some((a) => a[1] === name) ? formatMoney(v) : v)} />
        <Legend verticalAlign="top" />
        {bars.map(([key, name, colour]) => (
          <Bar key={key} yAxisId="count" dataKey={key} name={name} stackId="day" fill={colour} isAnimationActive={false} />
        ))}
        {amounts.map(([key, name, colour]) => (
          <Line key={key} yAxisId="amount" dataKey={key} name={name} stroke={colour} strokeWidth={1.5} strokeDasharray="4 3" dot={false} legendType="none" isAnimationActive={false} />
        ))}
      </ComposedChart>
    </ResponsiveContainer>
  );
}

function BalanceChart({ points, name, colour }: { points: BalancePoint[]; name: string; colour: string }) {
  const shown = useMemo(() => withTooltipDate(thinPoints(points)), [points]);
  return (
    <ResponsiveContainer width="100%" height={300}>
      <LineChart data={shown} margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
        <CartesianGrid strokeDasharray="3 3" />
        <XAxis dataKey="tooltipDate" tickFormatter={(t: string) => t.slice(0, 10)} minTickGap={30} />
        <YAxis tickFormatter={(v) => formatAxisMoney(v)} width={90} />
        <Tooltip formatter={(v) => formatMoney(v)} />
        <Line type="monotone" dataKey="balance" name={name} stroke={colour} dot={false} isAnimationActive={false} />
      </LineChart>
    </ResponsiveContainer>
  );
}

function PieCard({ data, colours }: { data: NameValue[]; colours: readonly string[] }) {
  const total = data.reduce((s, d) => s + d.value, 0) || 1;
  return (
    <ResponsiveContainer width="100%" height={300}>
      <PieChart>
        <Pie data={data} dataKey="value" nameKey="name" outerRadius={95} isAnimationActive={false}
          label={({ name, value }) => `${name} (${Math.round((Number(value) / total) * 100)}%)`}>
          {data.map((d, i) => <Cell key={d.name} fill={colours[i % colours.length]} />)}
        </Pie>
        <Tooltip />
      </PieChart>
    </ResponsiveContainer>
  );
}

function TopChart({ data, colour }: { data: PartyCount[]; colour: string }) {
  return <TopBarChart data={data} labelKey="name" valueKey="count" name="Txn Count" color={colour} labelWidth={115} minHeight={200} />;
}

const message = (text: string) => <div className="mm-view mm-empty"><p>{text}</p></div>;

export function NagadTransactionDashboard() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  const d = useMemo(() => nagadDashboard(records), [records]);
  if (isLoading && uploadedNagadFiles.length === 0) return message('Loading Nagad Dashboard...');
  if (uploadedNagadFiles.length === 0) return message('Please upload Nagad statement files to view the transaction dashboard.');
  if (records.length === 0) return message('No Nagad records match the current filters. Please adjust filters to see the dashboard.');
  const exp = (key: string, columns: string[], rows: ReadonlyArray<object> | (() => ReadonlyArray<object>)) => () =>
    exportChart('nagad', key, columns, (typeof rows === 'function' ? rows() : rows) as ReadonlyArray<Record<string, unknown>>);
  return (
    <div className="mm-view mm-dashboard" data-testid="nagad-dashboard">
      <div>
        <h2>Nagad Transaction Dashboard</h2>
        <p className="mm-sub">Summary and trends from Nagad transaction data.</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Transactions" value={d.totalTransactions.toLocaleString()} accent={NAGAD_COLOURS[0]} />
        <StatCard title="Total Credit" value={formatMoney(d.totalCredit)} accent={NAGAD_COLOURS[1]} />
        <StatCard title="Total Debit" value={formatMoney(d.totalDebit)} accent={NAGAD_COLOURS[3]} />
        <StatCard title="Net Flow" value={formatMoney(d.netFlow)} accent={NAGAD_COLOURS[4]} />
        <StatCard title="Unique Partners" value={d.uniquePartners.toLocaleString()} accent={NAGAD_COLOURS[2]} />
      </div>
      <p className="mm-sub" data-testid="mm-date-span">Data from {datePart(d.firstTime)} to {datePart(d.lastTime)}</p>
      <div className="mm-charts">
        <ChartCard title="Daily Transaction Volume"
          onExport={exp('DailyVolume', ['date', 'creditCount', 'debitCount', 'totalCount', 'creditAmount', 'debitAmount'], d.daily as unknown as Record<string, unknown>[])}>
          {d.daily.length === 0 ? <Empty text="No daily volume data." />
            : <DailyChart data={d.daily} bars={[['creditCount', 'Credit Cnt', NAGAD_COLOURS[1]], ['debitCount', 'Debit Cnt', NAGAD_COLOURS[3]]]}
              amounts={[['creditAmount', 'Credit Amount', '#047857'], ['debitAmount', 'Debit Amount', '#b91c1c']]} />}
        </ChartCard>
        <ChartCard title="Balance Trend" onExport={exp('BalanceTrend', ['tooltipDate', 'balance'], () => withTooltipDate(d.balanceTrend))}>
          {d.balanceTrend.length < 2 ? <Empty text="Not enough data points for a balance trend." />
            : <BalanceChart points={d.balanceTrend} name="Available Balance" colour={NAGAD_COLOURS[0]} />}
        </ChartCard>
        <ChartCard title="Transaction Type Distribution" onExport={exp('TxnTypeDist', ['name', 'value'], d.typeDistribution as unknown as Record<string, unknown>[])}>
          {d.typeDistribution.length === 0 ? <Empty text="No transaction type data." /> : <PieCard data={d.typeDistribution} colours={NAGAD_COLOURS} />}
        </ChartCard>
        <ChartCard title="Channel Distribution" onExport={exp('ChannelDist', ['name', 'value'], d.channelDistribution as unknown as Record<string, unknown>[])}>
          {d.channelDistribution.length === 0 ? <Empty text="No channel data." /> : <PieCard data={d.channelDistribution} colours={NAGAD_COLOURS.slice(2)} />}
        </ChartCard>
      </div>
    </div>
  );
}

export function BkashTransactionDashboard() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, isLoading } = useBkashContext();
  const d = useMemo(() => bkashDashboard(records), [records]);
  if (isLoading && uploadedBkashFiles.length === 0) return message('Loading bKash Dashboard...');
  if (uploadedBkashFiles.length === 0) return message('Please upload bKash statement files to view the transaction dashboard.');
  if (records.length === 0) return message('No bKash records match the current filters. Please adjust or clear filters.');
  const exp = (key: string, columns: string[], rows: ReadonlyArray<object> | (() => ReadonlyArray<object>)) => () =>
    exportChart('bkash', key, columns, (typeof rows === 'function' ? rows() : rows) as ReadonlyArray<Record<string, unknown>>);
  return (
    <div className="mm-view mm-dashboard" data-testid="bkash-dashboard">
      <div>
        <h2>bKash Transaction Dashboard</h2>
        <p className="mm-sub">Summary and trends from bKash transaction data.</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Transactions" value={d.totalTransactions.toLocaleString()} accent={BKASH_COLOURS[0]} />
        <StatCard title="Total Sent" value={formatMoney(d.totalSent)} accent={BKASH_COLOURS[1]} />
        <StatCard title="Total Received" value={formatMoney(d.totalReceived)} accent={BKASH_COLOURS[4]} />
        <StatCard title="Net Flow" value={formatMoney(d.netFlow)} accent={BKASH_COLOURS[6]} />
        <StatCard title="Unique Partners" value={d.uniquePartners.toLocaleString()} accent={BKASH_COLOURS[5]} />
      </div>
      <p className="mm-sub" data-testid="mm-date-span">Data from {datePart(d.firstTime)} to {datePart(d.lastTime)}</p>
      <div className="mm-charts">
        <ChartCard title="Daily Transactions"
          onExport={exp('DailyVolume', ['date', 'sentCount', 'receivedCount', 'totalCount', 'sentAmount', 'receivedAmount'], d.daily as unknown as Record<string, unknown>[])}>
          {d.daily.length === 0 ? <Empty text="No daily volume data." />
            : <DailyChart data={d.daily} bars={[['sentCount', 'Sent Cnt', BKASH_COLOURS[1]], ['receivedCount', 'Rcvd Cnt', BKASH_COLOURS[4]]]}
              amounts={[['sentAmount', 'Sent Amount', '#b91c1c'], ['receivedAmount', 'Received Amount', '#15803d']]} />}
        </ChartCard>
        <ChartCard title="Balance Trend" onExport={exp('BalanceTrend', ['tooltipDate', 'balance'], () => withTooltipDate(d.balanceTrend))}>
          {d.balanceTrend.length < 2 ? <Empty text="Not enough data for balance trend." />
            : <BalanceChart points={d.balanceTrend} name="Balance" colour={BKASH_COLOURS[0]} />}
        </ChartCard>
        <ChartCard title="Transaction Type Distribution" onExport={exp('TxnTypeDist', ['name', 'value'], d.typeDistribution as unknown as Record<string, unknown>[])}>
          {d.typeDistribution.length === 0 ? <Empty text="No transaction type data." /> : <PieCard data={d.typeDistribution} colours={BKASH_COLOURS} />}
        </ChartCard>
        <ChartCard title="Top Senders (by Txn Count)" onExport={exp('TopSenders', ['name', 'count', 'volume'], d.topSenders as unknown as Record<string, unknown>[])}>
          {d.topSenders.length === 0 ? <Empty text="No sender data." /> : <TopChart data={d.topSenders} colour={BKASH_COLOURS[1]} />}
        </ChartCard>
        <ChartCard title="Top Receivers (by Txn Count)" onExport={exp('TopReceivers', ['name', 'count', 'volume'], d.topReceivers as unknown as Record<string, unknown>[])}>
          {d.topReceivers.length === 0 ? <Empty text="No receiver data." /> : <TopChart data={d.topReceivers} colour={BKASH_COLOURS[4]} />}
        </ChartCard>
      </div>
    </div>
  );
}

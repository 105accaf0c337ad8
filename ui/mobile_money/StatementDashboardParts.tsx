// What the Nagad and bKash transaction dashboards are made of: cards, the
// daily volume, balance trend, distribution and top-N charts, each chart card
// with its own CSV export, and the dashboards' notices.
import { useMemo, type ReactNode } from 'react';
import {
  Bar, CartesianGrid, Cell, ComposedChart, Legend, Line, LineChart, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis,
} from 'recharts';
import { SectionCard } from '../base/SectionCard';
import { TopBarChart } from '../base/TopBarChart';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV } from '../base/exportUtils';
import { formatAxisMoney, formatMoney } from './amountForms';
import { thinPoints, type BalanceSeries, type NameValue, type PartyCount } from './statementDashboard';
import './mobileMoney.css';

export const NAGAD_COLOURS = ['#3b82f6', '#10b981', '#f59e0b', '#ef4444', '#8b5cf6', '#ec4899', '#6366f1', '#f97316', '#06b6d4', '#d946ef'];
export const BKASH_COLOURS = ['#ec4899', '#ef4444', '#f97316', '#eab308', '#22c55e', '#0ea5e9', '#6366f1', '#db2777', '#d97706', '#ca8a04'];

/** dd/mm/yyyy of a yyyy-mm-dd day: the date part of the shared date-time form. */
export const dayLabel = (date: string) => `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
export const datePart = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms).slice(0, 10));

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

export function ChartCard({ title, onExport, children }: { title: string; onExport: () => void; children: ReactNode }) {
  return (
    <SectionCard as="div" className="card mm-chart" data={{ 'data-chart': title }} headClass="mm-chart-head" title={title}
      actions={<button type="button" className="btn btn-small" onClick={onExport}>Export</button>}>
      {children}
    </SectionCard>
  );
}

export const Empty = ({ text }: { text: string }) => <p className="mm-chart-empty">{text}</p>;

// Counts are stacked bars on the left axis; the day's amounts are thin lines on the right one.
export function DailyChart({ data, bars, amounts }: {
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

/** One line per statement account on a shared time axis. */
export function BalanceChart({ series, name, colours }: { series: BalanceSeries[]; name: string; colours: readonly string[] }) {
  const shown = useMemo(() => series.map((s) => ({ ...s, points: thinPoints(s.points) })), [series]);
  const label = (s: BalanceSeries) => (series.length > 1 ? `${name} (${s.account ?? 'N/A'})` : name);
  return (
    <ResponsiveContainer width="100%" height={300}>
      <LineChart margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
        <CartesianGrid strokeDasharray="3 3" />
        <XAxis dataKey="time" type="number" scale="time" domain={['dataMin', 'dataMax']} tickFormatter={(t: number) => datePart(t)} minTickGap={30} />
        <YAxis tickFormatter={(v) => formatAxisMoney(v)} width={90} />
        <Tooltip formatter={(v) => formatMoney(v)} labelFormatter={(t) => formatEpochDateTime(Number(t))} />
        {series.length > 1 && <Legend verticalAlign="top" />}
        {shown.map((s, i) => (
          <Line key={s.account ?? ''} data={s.points} type="monotone" dataKey="balance" name={label(s)} stroke={colours[i % colours.length]}
            dot={false} isAnimationActive={false} />
        ))}
      </LineChart>
    </ResponsiveContainer>
  );
}

export function PieCard({ data, colours }: { data: NameValue[]; colours: readonly string[] }) {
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

export function TopChart({ data, colour }: { data: PartyCount[]; colour: string }) {
  return <TopBarChart data={data} labelKey="name" valueKey="count" name="Txn Count" color={colour} labelWidth={115} minHeight={200} />;
}

export const message = (text: string) => <div className="mm-view mm-empty"><p>{text}</p></div>;

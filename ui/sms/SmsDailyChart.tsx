// The daily SMS volume chart of the dashboard and the activity timeline:
// sent and received stacked per day.
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { SmsDailyActivity } from './smsDailyActivity';

/** dd/mm/yyyy of a yyyy-mm-dd day (the date part of the shared date-time form). */
const dayLabel = (date: string) => `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
const SERIES: Record<string, string> = { sent: 'Sent', received: 'Received', total: 'Total' };

export function SmsDailyChart({ days, height, barSize, yLabel }: { days: SmsDailyActivity[]; height: number; barSize: number; yLabel?: string }) {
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

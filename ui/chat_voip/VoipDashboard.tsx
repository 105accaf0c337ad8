// "VoIP Call Summary Dashboard": totals and the top numbers, IPs and call
// types of the loaded VoIP records.
import { Bar, BarChart, CartesianGrid, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import './chatVoip.css';

const PIE_COLORS = ['#6366f1', '#22c55e', '#f59e0b', '#ef4444', '#06b6d4', '#a855f7', '#84cc16', '#ec4899', '#14b8a6', '#f97316'];

function TopBars({ title, data, color }: { title: string; data: { name: string; value: number }[]; color: string }) {
  return (
    <section className="cv-card">
      <h3>{title}</h3>
      <ResponsiveContainer width="100%" height={Math.max(180, data.length * 28 + 40)}>
        <BarChart data={data} layout="vertical" margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
          <CartesianGrid strokeDasharray="3 3" horizontal={false} />
          <XAxis type="number" allowDecimals={false} />
          <YAxis type="category" dataKey="name" width={130} />
          <Tooltip />
          <Bar dataKey="value" name="Call Count" fill={color} maxBarSize={24} isAnimationActive={false} />
        </BarChart>
      </ResponsiveContainer>
    </section>
  );
}

export function VoipDashboard(_props: Partial<ViewProps>) {
  const { voipDashboardStats: s } = useVoIPContext();
  const total = s.callTypeDistribution.reduce((a, b) => a + b.value, 0);
  const pie = s.callTypeDistribution.map((d) => ({ ...d, label: `${d.name.slice(0, 15)}... (${total ? Math.round((d.value / total) * 100) : 0}%)` }));
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP Call Summary Dashboard</h2>
        <p>Overview of the loaded IP-based call data.</p>
      </header>
      <div className="cv-tiles">
        {(
          [
            ['Total Calls', s.totalCalls.toLocaleString()],
            ['Total Duration', `${s.totalDurationMinutes.toLocaleString()} min`],
            ['Unique IPs', s.uniqueIPs.toLocaleString()],
            ['Unique Sources', s.uniqueSourceNumbers.toLocaleString()],
            ['Unique Destinations', s.uniqueDestinationNumbers.toLocaleString()],
          ] as const
        ).map(([label, value]) => (
          <div key={label} className="cv-tile">
            <span className="cv-tile-label">{label}</span>
            <strong className="cv-tile-value">{value}</strong>
          </div>
        ))}
      </div>
      <div className="cv-columns">
        <TopBars title="Top 10 Source Numbers" data={s.topSourceNumbers} color="#6366f1" />
        <TopBars title="Top 10 Destination Numbers" data={s.topDestinationNumbers} color="#22c55e" />
        <TopBars title="Top 10 IP Addresses" data={s.topIPs} color="#f59e0b" />
        <section className="cv-card">
          <h3>Call Type Distribution</h3>
          <ResponsiveContainer width="100%" height={280}>
            <PieChart>
              <Pie data={pie} dataKey="value" nameKey="label" outerRadius={100} label={(e) => String((e as { payload?: { label?: string } }).payload?.label ?? '')} isAnimationActive={false}>
                {pie.map((_, i) => (
                  <Cell key={i} fill={PIE_COLORS[i % PIE_COLORS.length]} />
                ))}
              </Pie>
              <Tooltip />
            </PieChart>
          </ResponsiveContainer>
        </section>
      </div>
    </div>
  );
}

// ---------- call network ----------

/** Elements of the call network; ids are the numbers themselves (one kind of node). */

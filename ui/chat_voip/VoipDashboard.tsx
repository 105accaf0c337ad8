// "VoIP Call Summary Dashboard": totals and the top numbers, IPs and call
// types of the loaded VoIP records.
import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from 'recharts';
import { TopBarChart } from '../base/TopBarChart';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import { Tiles } from './whatsAppViewKit';
import './chatVoip.css';

const PIE_COLORS = ['#6366f1', '#22c55e', '#f59e0b', '#ef4444', '#06b6d4', '#a855f7', '#84cc16', '#ec4899', '#14b8a6', '#f97316'];

function TopBars({ title, data, color }: { title: string; data: { name: string; value: number }[]; color: string }) {
  return (
    <section className="cv-card">
      <h3>{title}</h3>
      <TopBarChart data={data} labelKey="name" valueKey="value" name="Call Count" color={color} labelWidth={130} />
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
      <Tiles
        items={[
          ['Total Calls', s.totalCalls.toLocaleString()],
          ['Total Duration', `${s.totalDurationMinutes.toLocaleString()} min`],
          ['Unique IPs', s.uniqueIPs.toLocaleString()],
          ['Unique Sources', s.uniqueSourceNumbers.toLocaleString()],
          ['Unique Destinations', s.uniqueDestinationNumbers.toLocaleString()],
        ]}
      />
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


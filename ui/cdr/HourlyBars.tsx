// The 24 bars of one count per hour (the device detail and the summary).
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';

export function HourlyBars({ data, dataKey, name, fill }: { data: ReadonlyArray<{ name: string }>; dataKey: string; name: string; fill: string }) {
  return (
    <div className="cdrv-chart">
      <ResponsiveContainer width="100%" height="100%">
        <BarChart data={data}>
          <CartesianGrid strokeDasharray="3 3" />
          <XAxis dataKey="name" fontSize={10} interval={1} />
          <YAxis allowDecimals={false} fontSize={11} />
          <Tooltip />
          <Bar dataKey={dataKey} name={name} fill={fill} isAnimationActive={false} />
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}

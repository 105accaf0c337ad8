// The "top N" chart of the dashboards: one horizontal bar per entry, the
// entry's label on the left axis, the chart as tall as its rows need. Each
// dashboard passes its own fields, series name, colour and sizes.
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';

export interface TopBarChartProps<T extends object> {
  data: readonly T[];
  /** The field shown on the left axis. */
  labelKey: keyof T & string;
  /** The field the bars measure. */
  valueKey: keyof T & string;
  /** The series name in the tooltip. */
  name: string;
  color: string;
  /** The width of the label axis in pixels. */
  labelWidth: number;
  /** The smallest height; the chart grows by `rowHeight` per entry above it. */
  minHeight?: number;
  rowHeight?: number;
  maxBarSize?: number;
  /** The value axis counts in whole numbers only. */
  wholeNumbers?: boolean;
  /** The font size of the labels; the chart's own by default. */
  labelFontSize?: number;
  margin?: { left: number; right: number; top: number; bottom: number };
  /** The tooltip's text of a value; the value itself by default. */
  tooltip?: (value: number) => string;
}

const MARGIN = { left: 8, right: 16, top: 8, bottom: 8 };

export function TopBarChart<T extends object>({
  data, labelKey, valueKey, name, color, labelWidth, minHeight = 180, rowHeight = 28, maxBarSize = 24, wholeNumbers = true,
  labelFontSize, margin = MARGIN, tooltip,
}: TopBarChartProps<T>) {
  const fontSize = labelFontSize === undefined ? {} : { fontSize: labelFontSize };
  return (
    <ResponsiveContainer width="100%" height={Math.max(minHeight, data.length * rowHeight + 40)}>
      <BarChart data={data as unknown as Record<string, unknown>[]} layout="vertical" margin={margin}>
        <CartesianGrid strokeDasharray="3 3" horizontal={false} />
        {wholeNumbers ? <XAxis type="number" allowDecimals={false} /> : <XAxis type="number" />}
        <YAxis type="category" dataKey={labelKey as string} width={labelWidth} {...fontSize} />
        {tooltip ? <Tooltip formatter={(v) => [tooltip(Number(v)), name]} /> : <Tooltip />}
        <Bar dataKey={valueKey as string} name={name} fill={color} maxBarSize={maxBarSize} isAnimationActive={false} />
      </BarChart>
    </ResponsiveContainer>
  );
}

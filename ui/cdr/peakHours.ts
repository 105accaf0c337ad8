// The two peak-hour texts: the summary's hourly call profile, and the detail
// panels of tower activity and device analysis.

const hh = (h: number) => String(h).padStart(2, '0');

/** Runs of consecutive hours as "HH:00 - HH:59", single hours as "HH:00", joined by ", ". */
export function hourRunsText(hours: readonly number[]): string {
  const sorted = [...new Set(hours)].sort((a, b) => a - b);
  const parts: string[] = [];
  for (let i = 0; i < sorted.length; ) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    parts.push(i === j ? `${hh(sorted[i])}:00` : `${hh(sorted[i])}:00 - ${hh(sorted[j])}:59`);
    i = j + 1;
  }
  return parts.join(', ');
}

/** Hours by count descending, ties in hour order. */
const busiest = (counts: readonly number[]) =>
  counts.map((c, h) => [h, c] as const).sort((x, y) => y[1] - x[1] || x[0] - y[0]);

/** Summary rule: above 1.5 x the hourly mean; else the busiest up to three by the 0.8 and 0.7 rules. */
export function summaryPeakHours(counts: readonly number[]): string {
  const total = counts.reduce((s, c) => s + c, 0);
  if (total === 0) return 'No significant call activity';
  const threshold = (total / 24) * 1.5;
  const peaks = counts.flatMap((c, h) => (c > threshold ? [h] : []));
  if (peaks.length > 0) return hourRunsText(peaks);
  const [first, second, third] = busiest(counts);
  if (first[1] === 0) return 'Low overall activity';
  const picked = [first[0]];
  if (second && second[1] > 0 && second[1] >= first[1] * 0.8) picked.push(second[0]);
  if (third && third[1] > 0 && third[1] >= first[1] * 0.7) picked.push(third[0]);
  return hourRunsText(picked);
}

/** Detail rule: above 1.2 x the mean, or, with a mean below 1, every hour at the highest count; else the busiest one or two. */
export function detailPeakHours(counts: readonly number[]): string {
  const total = counts.reduce((s, c) => s + c, 0);
  if (total === 0) return 'No significant activity';
  const avg = total / 24;
  const max = Math.max(...counts);
  const peaks = counts.flatMap((c, h) => (c > avg * 1.2 || (avg < 1 && c > 0 && c === max) ? [h] : []));
  if (peaks.length > 0) return hourRunsText(peaks);
  const [first, second] = busiest(counts);
  if (first[1] === 0) return 'Low overall activity';
  const picked = [first[0]];
  if (second && second[1] > 0 && second[1] >= first[1] * 0.7) picked.push(second[0]);
  return hourRunsText(picked);
}

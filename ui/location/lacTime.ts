// Record times as epoch milliseconds. Imported LAC times are stored as ISO
// UTC texts ("2026-03-07T15:04:12.000Z"); those are read by hand, which is
// several times faster than the general reader, and anything else goes to
// parseDate. The two agree on every text the fast path accepts.
import { parseDate } from '../base/dateUtils';

const d2 = (t: string, i: number) => (t.charCodeAt(i) - 48) * 10 + (t.charCodeAt(i + 1) - 48);
const isDigit = (t: string, i: number) => {
  const c = t.charCodeAt(i);
  return c >= 48 && c <= 57;
};
const DIGITS = [0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22];

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const daysInMonth = (y: number, mo: number) =>
  mo === 2 && y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0) ? 29 : MONTH_DAYS[mo - 1];

function fastIso(t: string): number {
  if (t.length !== 24 || t.charCodeAt(23) !== 90 /* Z */ || t.charCodeAt(10) !== 84 /* T */ || t.charCodeAt(4) !== 45
    || t.charCodeAt(7) !== 45 || t.charCodeAt(13) !== 58 || t.charCodeAt(16) !== 58 || t.charCodeAt(19) !== 46) return NaN;
  for (const i of DIGITS) if (!isDigit(t, i)) return NaN;
  const y = d2(t, 0) * 100 + d2(t, 2);
  const mo = d2(t, 5);
  const d = d2(t, 8);
  const h = d2(t, 11);
  const mi = d2(t, 14);
  const s = d2(t, 17);
  if (y < 1000 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return NaN;
  // A day past the month's end (31 April) would roll over in Date.UTC: leave it to the general reader.
  if (d > daysInMonth(y, mo)) return NaN;
  return Date.UTC(y, mo - 1, d, h, mi, s, d2(t, 20) * 10 + (t.charCodeAt(22) - 48));
}

/** The instant of a record time, or NaN when it names none. */
export function recordTime(value: unknown): number {
  if (typeof value === 'string') {
    const fast = fastIso(value);
    if (!Number.isNaN(fast)) return fast;
  }
  const d = parseDate(value);
  return d ? d.getTime() : NaN;
}

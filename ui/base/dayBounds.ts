// The investigator's date range covers whole local calendar days, both ends
// included. The yyyy-mm-dd text is split by hand: no Date parsing of texts.

function dayParts(day: string): [number, number, number] | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day.trim());
  if (!m) return null;
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

/** Local midnight at the start of the day, in ms; NaN for an unreadable day text. */
export function startOfLocalDay(day: string): number {
  const p = dayParts(day);
  if (!p) return NaN;
  const d = new Date(2000, p[1] - 1, p[2], 0, 0, 0, 0);
  d.setFullYear(p[0], p[1] - 1, p[2]);
  return d.getTime();
}

/** 23:59:59.999 local time of the day, in ms; NaN for an unreadable day text. */
export function endOfLocalDay(day: string): number {
  const p = dayParts(day);
  if (!p) return NaN;
  const d = new Date(2000, p[1] - 1, p[2], 23, 59, 59, 999);
  d.setFullYear(p[0], p[1] - 1, p[2]);
  return d.getTime();
}

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));

/** The local calendar date of an instant as yyyy-mm-dd. */
export function localDayText(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

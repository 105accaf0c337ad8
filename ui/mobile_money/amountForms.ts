// The amount forms of the statement views and the fraud views built on them.
// `locale` is the display locale unless a caller (a test) fixes one.

const numeric = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

const twoDecimals = (n: number, locale?: string) =>
  n.toLocaleString(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** "BDT 1,234.50"; "N/A" for a missing or non-numeric value. */
export function formatMoney(value: unknown, locale?: string): string {
  const n = numeric(value);
  return n === null ? 'N/A' : 'BDT ' + twoDecimals(n, locale);
}

/** The money form without "BDT ", for chart axes. */
export function formatAxisMoney(value: unknown, locale?: string): string {
  const n = numeric(value);
  return n === null ? 'N/A' : twoDecimals(n, locale);
}

/** "BDT 1,234.50"; a missing value counts as 0. */
export function formatShortMoney(value: unknown, locale?: string): string {
  return 'BDT ' + twoDecimals(numeric(value) ?? 0, locale);
}

/** "BDT 1234.50" without grouping, as the AI summaries carry it; "N/A" when missing. */
export function formatAiMoney(value: unknown): string {
  const n = numeric(value);
  return n === null ? 'N/A' : 'BDT ' + n.toFixed(2);
}

/** 1.5B / 2.3M / 4.0K with one decimal, else the whole number; no grouping. */
export function formatCompactKMB(value: unknown): string {
  const n = numeric(value) ?? 0;
  if (n >= 1_000_000_000) return (n / 1_000_000_000).toFixed(1) + 'B';
  if (n >= 1_000_000) return (n / 1_000_000).toFixed(1) + 'M';
  if (n >= 1_000) return (n / 1_000).toFixed(1) + 'K';
  return n.toFixed(0);
}

const bengali = new Intl.NumberFormat('bn-BD', { maximumFractionDigits: 0 });

/** A whole count in Bengali digits with Bengali grouping; "০" when missing. */
export function formatBengaliCount(value: unknown): string {
  const n = numeric(value);
  return n === null ? bengali.format(0) : bengali.format(Math.round(n));
}

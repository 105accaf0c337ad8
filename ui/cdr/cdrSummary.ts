// Figures of the CDR summary dashboard over the filtered records: counts,
// time frame, call durations, usage and network distributions, top call
// initiators and the hourly call profile. Pure; the view refuses to compute
// above SUMMARY_RECORD_LIMIT records.
import { distinctNumbers } from '../records/caseModel';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { fieldReader } from './towerEnrichment';
import { HOUR_NAMES } from './cdrAnalytics';
import { summaryPeakHours } from './peakHours';
import { isCallUsage, isIncomingCall, isOutgoingCall } from '../records/usageTypes';

export const SUMMARY_RECORD_LIMIT = 50_000;

export const CHART_PALETTE = ['#3b82f6', '#10b981', '#f59e0b', '#ef4444', '#8b5cf6', '#ec4899', '#6366f1', '#f97316', '#06b6d4', '#d946ef'];

export interface CallDurations {
  total: number;
  /** Call records with a readable duration (0 included). */
  count: number;
  /** Total over the number of durations above 0, rounded; 0 when none is above 0. */
  avg: number;
}

export interface CountEntry {
  name: string;
  count: number;
}

export interface CdrSummary {
  totalRecords: number;
  uniqueNumbers: number;
  earliest: Date | null;
  latest: Date | null;
  durations: CallDurations;
  usageTypes: CountEntry[];
  topInitiators: CountEntry[];
  hourly: CountEntry[];
  networkTypes: CountEntry[];
  peakHours: string;
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

type At = (i: number) => unknown;

/** Distinct numbers on either side of the rows `rows` names, each once however the files spell it (8801711... and 01711... are one). */
function uniqueNumbersOver(rows: ArrayLike<number>, a: At, b: At): number {
  const all: unknown[] = [];
  for (let j = 0; j < rows.length; j++) all.push(a(rows[j]), b(rows[j]));
  return distinctNumbers(all);
}

/** The call durations of the rows `rows` names. */
function durationsOver(rows: ArrayLike<number>, usage: At, duration: At): CallDurations {
  let total = 0;
  let count = 0;
  let positive = 0;
  for (let j = 0; j < rows.length; j++) {
    const i = rows[j];
    if (!isCallUsage(usage(i) as string)) continue;
    const d = parseInt(text(duration(i)), 10);
    if (Number.isNaN(d) || d < 0) continue;
    total += d;
    count++;
    if (d > 0) positive++;
  }
  return { total, count, avg: positive > 0 ? Math.round(total / positive) : 0 };
}

/** Every position of a list of `n`. */
const everyRow = (n: number): ArrayLike<number> => Uint32Array.from({ length: n }, (_, i) => i);

export function callDurations(records: readonly CdrRecord[]): CallDurations {
  return durationsOver(everyRow(records.length), fieldReader(records, 'USAGE_TYPE'), fieldReader(records, 'CALL_DURATION'));
}

function countBy(n: number, key: (i: number) => string): CountEntry[] {
  const counts = new Map<string, number>();
  for (let i = 0; i < n; i++) {
    const k = key(i);
    counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  return [...counts].map(([name, count]) => ({ name, count }));
}

/**
 * `times` are the records' times in ms (NaN when unreadable), as the store
 * keeps them. Every figure reads fields placement never fills, each read
 * without making a record (over the columns where the records are kept so).
 */
export function computeCdrSummary(records: readonly CdrRecord[], times: ArrayLike<number>): CdrSummary {
  const usageAt = fieldReader(records, 'USAGE_TYPE');
  const aAt = fieldReader(records, 'APARTY');
  const bAt = fieldReader(records, 'BPARTY');
  const n = records.length;
  let first = NaN;
  let last = NaN;
  const hourly = new Array<number>(24).fill(0);
  const initiators = new Map<string, number>();
  const d = new Date(0);
  for (let i = 0; i < n; i++) {
    const t = times[i];
    if (!Number.isNaN(t)) {
      if (Number.isNaN(first) || t < first) first = t;
      if (Number.isNaN(last) || t > last) last = t;
    }
    const usage = usageAt(i) as string;
    if (isCallUsage(usage) && !Number.isNaN(t)) {
      d.setTime(t);
      hourly[d.getHours()]++;
    }
    const who = isOutgoingCall(usage) ? text(aAt(i)) : isIncomingCall(usage) ? text(bAt(i)) : '';
    if (who.trim()) initiators.set(who, (initiators.get(who) ?? 0) + 1);
  }
  const all = everyRow(n);
  const networkAt = fieldReader(records, 'NETWORK_TYPE');
  return {
    totalRecords: n,
    uniqueNumbers: uniqueNumbersOver(all, aAt, bAt),
    earliest: Number.isNaN(first) ? null : new Date(first),
    latest: Number.isNaN(last) ? null : new Date(last),
    durations: durationsOver(all, usageAt, fieldReader(records, 'CALL_DURATION')),
    usageTypes: countBy(n, (i) => text(usageAt(i)) || 'Unknown').sort((x, y) => y.count - x.count),
    topInitiators: [...initiators]
      .map(([name, count]) => ({ name, count }))
      .sort((x, y) => y.count - x.count)
      .slice(0, 10),
    hourly: HOUR_NAMES.map((name, h) => ({ name, count: hourly[h] })),
    networkTypes: countBy(n, (i) => text(networkAt(i)) || 'Unknown'),
    peakHours: summaryPeakHours(hourly),
  };
}

export interface SummaryComparison {
  records: number;
  numbers: number;
  avgDuration: number;
  totalMinutes: number;
}

/** The records between local midnight of `from` and the end of `to`, summed up the same way. */
export function compareRange(records: readonly CdrRecord[], times: ArrayLike<number>, from: string, to: string): SummaryComparison {
  const lo = startOfLocalDay(from);
  const hi = endOfLocalDay(to);
  const inRange: number[] = [];
  for (let i = 0; i < records.length; i++) if (times[i] >= lo && times[i] <= hi) inRange.push(i);
  const d = durationsOver(inRange, fieldReader(records, 'USAGE_TYPE'), fieldReader(records, 'CALL_DURATION'));
  return { records: inRange.length, numbers: uniqueNumbersOver(inRange, fieldReader(records, 'APARTY'), fieldReader(records, 'BPARTY')), avgDuration: d.avg, totalMinutes: Math.round(d.total / 60) };
}

/** "<p>% of current", one decimal; "N/A" when the current value is 0. */
export function shareOfCurrent(value: number, current: number): string {
  return current === 0 ? 'N/A' : `${((value / current) * 100).toFixed(1)}% of current`;
}

/**
 * The dashboard's title: the files whose records the figures count. The
 * figures are every selected file's, so an active file tab does not name them.
 */
export function summaryTitle(uploadedFiles: readonly CdrFile[], filesToAnalyze: readonly CdrFile[]): string {
  if (filesToAnalyze.length < uploadedFiles.length) {
    return filesToAnalyze.length === 1
      ? `Summary for: ${filesToAnalyze[0].sourceName || filesToAnalyze[0].name}`
      : `Summary for: ${filesToAnalyze.length} Selected Files`;
  }
  return uploadedFiles.length > 0 ? `Summary for: All Uploaded Files (${uploadedFiles.length})` : 'Analytics Dashboard';
}

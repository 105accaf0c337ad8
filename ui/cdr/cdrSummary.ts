// Figures of the CDR summary dashboard over the filtered records: counts,
// time frame, call durations, usage and network distributions, top call
// initiators and the hourly call profile. Pure; the view refuses to compute
// above SUMMARY_RECORD_LIMIT records.
import { distinctNumbers } from '../records/caseModel';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { isPlacedList, storedRowReader } from './towerEnrichment';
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

/** The stored records beneath a placed list, in its order (the list itself when it is plain). */
function storedRecords(records: readonly CdrRecord[]): readonly CdrRecord[] {
  if (!isPlacedList(records)) return records;
  const stored = storedRowReader(records);
  return Array.from({ length: records.length }, (_, i) => stored(i));
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/** Distinct numbers on either side, each once however the files spell it (8801711... and 01711... are one). */
function uniqueNumbersOf(records: readonly CdrRecord[]): number {
  const all: unknown[] = [];
  for (const r of records) all.push(r.APARTY, r.BPARTY);
  return distinctNumbers(all);
}

export function callDurations(records: readonly CdrRecord[]): CallDurations {
  let total = 0;
  let count = 0;
  let positive = 0;
  for (const r of records) {
    if (!isCallUsage(r.USAGE_TYPE)) continue;
    const d = parseInt(text(r.CALL_DURATION), 10);
    if (Number.isNaN(d) || d < 0) continue;
    total += d;
    count++;
    if (d > 0) positive++;
  }
  return { total, count, avg: positive > 0 ? Math.round(total / positive) : 0 };
}

function countBy(records: readonly CdrRecord[], key: (r: CdrRecord) => string): CountEntry[] {
  const counts = new Map<string, number>();
  for (const r of records) {
    const k = key(r);
    counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  return [...counts].map(([name, count]) => ({ name, count }));
}

/** `times` are the records' times in ms (NaN when unreadable), as the store keeps them. */
export function computeCdrSummary(placed: readonly CdrRecord[], times: ArrayLike<number>): CdrSummary {
  // Every figure reads fields placement never fills: the stored records beneath a placed list serve, none is made.
  const records = storedRecords(placed);
  let first = NaN;
  let last = NaN;
  const hourly = new Array<number>(24).fill(0);
  const initiators = new Map<string, number>();
  const d = new Date(0);
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const t = times[i];
    if (!Number.isNaN(t)) {
      if (Number.isNaN(first) || t < first) first = t;
      if (Number.isNaN(last) || t > last) last = t;
    }
    const usage = r.USAGE_TYPE;
    if (isCallUsage(usage) && !Number.isNaN(t)) {
      d.setTime(t);
      hourly[d.getHours()]++;
    }
    const who = isOutgoingCall(usage) ? text(r.APARTY) : isIncomingCall(usage) ? text(r.BPARTY) : '';
    if (who.trim()) initiators.set(who, (initiators.get(who) ?? 0) + 1);
  }
  return {
    totalRecords: records.length,
    uniqueNumbers: uniqueNumbersOf(records),
    earliest: Number.isNaN(first) ? null : new Date(first),
    latest: Number.isNaN(last) ? null : new Date(last),
    durations: callDurations(records),
    usageTypes: countBy(records, (r) => text(r.USAGE_TYPE) || 'Unknown').sort((x, y) => y.count - x.count),
    topInitiators: [...initiators]
      .map(([name, count]) => ({ name, count }))
      .sort((x, y) => y.count - x.count)
      .slice(0, 10),
    hourly: HOUR_NAMES.map((name, h) => ({ name, count: hourly[h] })),
    networkTypes: countBy(records, (r) => text(r.NETWORK_TYPE) || 'Unknown'),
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
  const inRange: CdrRecord[] = [];
  const stored = storedRowReader(records);
  for (let i = 0; i < records.length; i++) if (times[i] >= lo && times[i] <= hi) inRange.push(stored(i));
  const d = callDurations(inRange);
  return { records: inRange.length, numbers: uniqueNumbersOf(inRange), avgDuration: d.avg, totalMinutes: Math.round(d.total / 60) };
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

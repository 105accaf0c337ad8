// SIMs seen in several handsets and handsets seen with several SIMs, from the
// CDR store's SIM and device analytics: which to list, how to sort, the
// summary and the export rows.
import type { DeviceAnalyticsEntry, SimCardAnalyticsEntry } from '../cdr';
import { formatDateTime } from '../base/dateUtils';

export const swappingSims = (sims: readonly SimCardAnalyticsEntry[]) =>
  sims.filter((s) => s.associatedImeis.length > 1 || s.imeiChangeHistory.length > 0);
export const swappingDevices = (devices: readonly DeviceAnalyticsEntry[]) =>
  devices.filter((d) => d.associatedSims.length > 1 || d.simChangeHistory.length > 0);

export type SimSortKey = 'simIdentifier' | 'type' | 'recordCount' | 'associatedImeiCount' | 'imeiChangeCount' | 'firstSeenOverall' | 'lastSeenOverall';
export type DeviceSortKey = 'imei' | 'recordCount' | 'associatedSimCount' | 'simChangeCount' | 'firstSeen' | 'lastSeen';
export interface SwapSort<K> {
  key: K;
  dir: 'asc' | 'desc';
}

type Value = string | number | Date | null;

const simValue = (s: SimCardAnalyticsEntry, k: SimSortKey): Value =>
  k === 'associatedImeiCount' ? s.associatedImeis.length : k === 'imeiChangeCount' ? s.imeiChangeHistory.length : s[k];
const deviceValue = (d: DeviceAnalyticsEntry, k: DeviceSortKey): Value =>
  k === 'associatedSimCount' ? d.associatedSims.length : k === 'simChangeCount' ? d.simChangeHistory.length : d[k];

/** Times as times, texts lower-cased in code-unit order, numbers numerically; missing values last either way. */
function sortBy<T>(rows: readonly T[], value: (x: T) => Value, dir: 'asc' | 'desc'): T[] {
  const sign = dir === 'asc' ? 1 : -1;
  return [...rows].sort((x, y) => {
    const a = value(x);
    const b = value(y);
    const am = a === null || a === undefined || a === '';
    const bm = b === null || b === undefined || b === '';
    if (am || bm) return am && bm ? 0 : am ? 1 : -1;
    if (a instanceof Date && b instanceof Date) return sign * (a.getTime() - b.getTime());
    if (typeof a === 'number' && typeof b === 'number') return sign * (a - b);
    const s = String(a).toLowerCase();
    const t = String(b).toLowerCase();
    return sign * (s < t ? -1 : s > t ? 1 : 0);
  });
}

export const sortSims = (rows: readonly SimCardAnalyticsEntry[], s: SwapSort<SimSortKey>) => sortBy(rows, (x) => simValue(x, s.key), s.dir);
export const sortDevices = (rows: readonly DeviceAnalyticsEntry[], s: SwapSort<DeviceSortKey>) => sortBy(rows, (x) => deviceValue(x, s.key), s.dir);

/** A click on the current column while descending turns it ascending; otherwise descending. */
export const nextSwapSort = <K>(s: SwapSort<K>, key: K): SwapSort<K> =>
  s.key === key && s.dir === 'desc' ? { key, dir: 'asc' } : { key, dir: 'desc' };

export function swapSummary(sims: readonly SimCardAnalyticsEntry[], devices: readonly DeviceAnalyticsEntry[]) {
  const imeiChanges = sims.reduce((n, s) => n + s.imeiChangeHistory.length, 0);
  const simChanges = devices.reduce((n, d) => n + d.simChangeHistory.length, 0);
  const imeis = sims.reduce((n, s) => n + s.associatedImeis.length, 0);
  return {
    swappingSims: sims.length,
    swappingDevices: devices.length,
    totalSwaps: imeiChanges + simChanges,
    avgImeisPerSim: sims.length ? (imeis / sims.length).toFixed(1) : '0',
  };
}

const when = (d: Date | null | undefined) => (d ? formatDateTime(d) : 'N/A');

export const SIM_LIST_HEADERS = ['SIM Identifier', 'Type', 'Total Records', '# Unique IMEIs', '# IMEI Changes', 'First Seen', 'Last Seen'];
export const DEVICE_LIST_HEADERS = ['IMEI', 'Total Records', '# Unique SIMs', '# SIM Changes', 'First Seen', 'Last Seen'];

export const simListRows = (sims: readonly SimCardAnalyticsEntry[]) => sims.map((s) => [
  s.simIdentifier, s.type, s.recordCount, s.associatedImeis.length, s.imeiChangeHistory.length, when(s.firstSeenOverall), when(s.lastSeenOverall),
]);
export const deviceListRows = (devices: readonly DeviceAnalyticsEntry[]) => devices.map((d) => [
  d.imei, d.recordCount, d.associatedSims.length, d.simChangeHistory.length, when(d.firstSeen), when(d.lastSeen),
]);

export const SIM_DETAIL_HEADERS = ['Associated IMEI', 'Record Count with this IMEI', 'First Seen with SIM', 'Last Seen with SIM'];
export function simDetailRows(s: SimCardAnalyticsEntry): unknown[][] {
  return [
    ...s.associatedImeis.map((i) => [i.imei, i.count, when(i.firstSeen), when(i.lastSeen)]),
    ['---', '---', '---', '---'],
    ['IMEI Change Timestamp', 'Previous IMEI', 'New IMEI', 'Record ID'],
    ...s.imeiChangeHistory.map((c) => [when(c.timestamp), c.previousImei || 'N/A', c.newImei, c.recordId]),
  ];
}

export const DEVICE_DETAIL_HEADERS = ['Associated SIM', 'Type', 'Record Count with this SIM', 'First Seen with IMEI', 'Last Seen with IMEI'];
export function deviceDetailRows(d: DeviceAnalyticsEntry): unknown[][] {
  return [
    ...d.associatedSims.map((s) => [s.simIdentifier, s.type, s.count, when(s.firstSeen), when(s.lastSeen)]),
    ['---', '---', '---', '---', '---'],
    ['SIM Change Timestamp', 'Previous SIM', 'New SIM', ''],
    ...d.simChangeHistory.map((c) => [when(c.timestamp), c.previousSim || 'N/A', c.newSim, '']),
  ];
}

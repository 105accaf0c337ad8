// Tower travel pattern: one number's LAC records turned into the ordered cells
// it stayed at (stops), each placed through the tower database. No React, so
// it runs as it is in tests and the benchmark.
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { LacRecord } from './lacRecord';
import { normalizeBdNumber } from './sameNumber';
import type { TowerRecord } from '../towers/towerDatabase';
import type { KmlPath } from '../maps';
import { CHECK_MASK, present, type TimeSlicer } from './timeSlicer';

export interface TowerStop {
  sequence: number;
  lacCellId: string;
  arrivalTime: Date;
  departureTime: Date;
  durationMinutes: number;
  usageTypes: string[];
  recordCount: number;
  sourceFiles: string[];
  records: LacRecord[];
  address?: string;
  lat?: number;
  lng?: number;
}

export interface DataSpan {
  count: number;
  first: Date;
  last: Date;
}

export type TowerLookupFn = (lac: unknown, ci: unknown) => TowerRecord | undefined;

/**
 * Whether a record's MSISDN is the chosen number: compared by
 * `normalizeBdNumber`, or, when the chosen number is too short to normalise,
 * by the trimmed text, so short or malformed numbers never merge into one path.
 */
export function numberMatcher(chosen: string): (msisdn: unknown) => boolean {
  const key = normalizeBdNumber(chosen);
  if (key !== '') return (m) => normalizeBdNumber(m) === key;
  const raw = chosen.trim();
  return (m) => (m == null ? '' : String(m)).trim() === raw;
}

/** The distinct non-blank MSISDN values, sorted as text. */
export function distinctMsisdns(records: readonly LacRecord[]): string[] {
  const seen = new Set<string>();
  for (const r of records) if (present(r.MSISDN)) seen.add(String(r.MSISDN));
  return [...seen].sort();
}

const hasCell = (r: LacRecord) => present(r.LAC) && present(r.CELL_ID);
const timeOf = (r: LacRecord) => parseDate(r.DATE_TIME)?.getTime();

/** The chosen number's records with LAC and cell: how many, and their earliest and latest readable times. */
export function dataSpanOf(records: readonly LacRecord[], chosen: string): DataSpan | null {
  if (!chosen) return null;
  const matches = numberMatcher(chosen);
  let count = 0;
  let first = Infinity;
  let last = -Infinity;
  for (const r of records) {
    if (!matches(r.MSISDN) || !hasCell(r)) continue;
    count++;
    const t = timeOf(r);
    if (t === undefined) continue;
    if (t < first) first = t;
    if (t > last) last = t;
  }
  if (count === 0 || first === Infinity) return null;
  return { count, first: new Date(first), last: new Date(last) };
}

export interface TravelQuery {
  msisdn: string;
  /** yyyy-mm-dd, local day, inclusive; empty sets no bound. */
  startDate: string;
  endDate: string;
}

export type TravelResult = { stops: TowerStop[] } | { error: string };

const isNum = (v: unknown): v is number => typeof v === 'number' && !Number.isNaN(v);

function stopOf(sequence: number, run: ReadonlyArray<{ r: LacRecord; t: number }>, lookup: TowerLookupFn): TowerStop {
  const first = run[0].r;
  const arrival = run[0].t;
  const departure = run[run.length - 1].t;
  const usage = new Set<string>();
  const files = new Set<string>();
  for (const { r } of run) {
    usage.add(present(r.USAGE_TYPE) ? String(r.USAGE_TYPE) : 'Unknown');
    if (r.fileName) files.add(r.fileName);
  }
  const stop: TowerStop = {
    sequence,
    lacCellId: `${first.LAC}-${first.CELL_ID}`,
    arrivalTime: new Date(arrival),
    departureTime: new Date(departure),
    durationMinutes: Math.max(0, Math.round((departure - arrival) / 60000)),
    usageTypes: [...usage],
    recordCount: run.length,
    sourceFiles: [...files],
    records: run.map((x) => x.r),
  };
  const tower = lookup(first.LAC, first.CELL_ID);
  // The record's address, else the tower database's.
  const own = present(first.ADDRESS) && String(first.ADDRESS).trim().toLowerCase() !== 'n/a' ? String(first.ADDRESS) : undefined;
  const address = own ?? (tower?.address?.trim() || undefined);
  if (address !== undefined) stop.address = address;
  if (tower && isNum(tower.latitude) && isNum(tower.longitude)) {
    stop.lat = tower.latitude;
    stop.lng = tower.longitude;
  } else if (isNum(first.latitude) && isNum(first.longitude)) {
    stop.lat = first.latitude;
    stop.lng = first.longitude;
  }
  return stop;
}

const NO_RECORDS = 'No records found for this MSISDN in the selected timeframe.';

/** The message when the chosen number has nothing to track: from its data span, else from whether any record names it and has a cell. */
export function noTrackMessage(span: DataSpan | null, anyMatch: boolean, anyCell: boolean, format: (d: Date) => string): string {
  if (span) {
    return `${NO_RECORDS} This MSISDN has ${span.count} records from ${format(span.first)} to ${format(span.last)}. Try selecting a date range within that period.`;
  }
  if (!anyMatch) return 'No records found for this MSISDN. Ensure LAC data is uploaded and contains this number.';
  if (!anyCell) return 'No records with LAC and CELL_ID found for this MSISDN. Ensure your LAC file has LAC and Cell ID columns.';
  return NO_RECORDS;
}

/** The message when the chosen number has nothing to track in the chosen days. */
export function noRecordsMessage(records: readonly LacRecord[], chosen: string, span: DataSpan | null, format: (d: Date) => string): string {
  const matches = numberMatcher(chosen);
  const mine = span ? [] : records.filter((r) => matches(r.MSISDN));
  return noTrackMessage(span, mine.length > 0, mine.some(hasCell), format);
}

/** The stops of records sorted by time: a stop ends where the next record's LAC-cell text differs. */
export function stopsOf(kept: ReadonlyArray<{ r: LacRecord; t: number }>, lookup: TowerLookupFn): TowerStop[] {
  const stops: TowerStop[] = [];
  let start = 0;
  const cellOf = (r: LacRecord) => `${r.LAC}-${r.CELL_ID}`;
  for (let i = 1; i <= kept.length; i++) {
    if (i === kept.length || cellOf(kept[i].r) !== cellOf(kept[start].r)) {
      stops.push(stopOf(stops.length + 1, kept.slice(start, i), lookup));
      start = i;
    }
  }
  return stops;
}

/** Stops of the chosen number within the dates, in time order. Long inputs yield through `slicer`. */
export async function trackTowerMovement(
  records: readonly LacRecord[],
  query: TravelQuery,
  lookup: TowerLookupFn,
  format: (d: Date) => string,
  slicer?: TimeSlicer,
): Promise<TravelResult> {
  if (!query.msisdn) return { error: 'MSISDN is required.' };
  const matches = numberMatcher(query.msisdn);
  const from = query.startDate ? startOfLocalDay(query.startDate) : -Infinity;
  const to = query.endDate ? endOfLocalDay(query.endDate) : Infinity;
  const kept: Array<{ r: LacRecord; t: number }> = [];
  for (let i = 0; i < records.length; i++) {
    if (slicer && (i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = records[i];
    if (!matches(r.MSISDN) || !hasCell(r)) continue;
    const t = timeOf(r);
    if (t === undefined || t < from || t > to) continue;
    kept.push({ r, t });
  }
  if (kept.length === 0) return { error: noRecordsMessage(records, query.msisdn, dataSpanOf(records, query.msisdn), format) };
  kept.sort((a, b) => a.t - b.t);
  return { stops: stopsOf(kept, lookup) };
}

/** Stops with both coordinates, drawn on the map. */
export const mappedStops = (stops: readonly TowerStop[]) => stops.filter((s) => isNum(s.lat) && isNum(s.lng));

/** Stops the warning line counts as unmapped: a coordinate missing or 0. */
export const unmappedStopCount = (stops: readonly TowerStop[]) => stops.filter((s) => !s.lat || !s.lng).length;

export const TRAVEL_COLOR = '#2563eb';

/** What the KML holds: the number's path through the mapped stops, each stop numbered among them. */
export function travelKmlContent(stops: readonly TowerStop[], msisdn: string): { name: string; paths: KmlPath[] } {
  const name = msisdn || 'LAC_Tower_Travel';
  const points = mappedStops(stops).map((s) => ({ lat: s.lat!, lng: s.lng!, locationId: s.lacCellId, address: s.address }));
  return { name, paths: [{ name, color: TRAVEL_COLOR, points }] };
}

// What the CDR data grid shows, without React: its columns, cell texts, sort
// order, date presets, export file name and the watch marks of its rows.
import { formatDateTime } from '../base/dateUtils';
import { localDayText } from '../base/dayBounds';
import { exportDateTime } from '../base/exportUtils';
import { runToEnd, type Steps } from '../base/slicedWork';
import { descendingOrderSteps, stableOrderSteps, textRankSteps } from '../base/stableOrder';
import { listOver } from '../base/rowList';
import { resolveCdrHeader } from './cdrHeaders';
import { fieldReader } from './towerEnrichment';
import { getPhoneNumberVariants, normalizePhoneNumber, phoneNumbersMatch } from '../records/phoneNumberMatching';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';

export const GRID_PAGE_SIZE = 20;

/** A file as the tabs, the filter and the heading name it. */
export const fileLabel = (f: CdrFile) => f.sourceName || f.name;
export const SOURCE_FILE_COLUMN = 'Source File';

export interface GridColumn {
  /** Resolved field name (or the header itself when it resolves to nothing). */
  name: string;
  /** Title shown: the name with blanks for "_". */
  title: string;
  /** Header texts as written in the files that gave this column. */
  headers: string[];
}

const CANONICAL_ORDER = new Map<string, number>([...CANONICAL_CDR_FIELDS, 'DATA_KB'].map((f, i) => [f, i]));

/** The grid's columns for the files whose headers it shows (the 14 canonical names when they give nothing). */
export function gridColumns(files: readonly CdrFile[], withSourceFile: boolean): GridColumn[] {
  const byName = new Map<string, GridColumn>();
  for (const f of files) {
    for (const h of f.headers ?? []) {
      const header = String(h);
      const name = resolveCdrHeader(header) ?? header;
      if (name.trim() === '') continue;
      let col = byName.get(name);
      if (!col) {
        col = { name, title: name.replace(/_/g, ' '), headers: [] };
        byName.set(name, col);
      }
      if (!col.headers.includes(header)) col.headers.push(header);
    }
  }
  let cols = [...byName.values()];
  if (cols.length === 0) cols = CANONICAL_CDR_FIELDS.map((name) => ({ name, title: name.replace(/_/g, ' '), headers: [] }));
  cols.sort((a, b) => {
    const ia = CANONICAL_ORDER.get(a.name);
    const ib = CANONICAL_ORDER.get(b.name);
    if (ia !== undefined || ib !== undefined) return (ia ?? Infinity) - (ib ?? Infinity);
    return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  });
  if (withSourceFile) cols.push({ name: SOURCE_FILE_COLUMN, title: SOURCE_FILE_COLUMN, headers: [] });
  return cols;
}

/** The value a cell holds (its field, else the first of its headers' fields that holds one; the file name for the source column). */
export function rawValue(r: CdrRecord, col: GridColumn): unknown {
  if (col.name === SOURCE_FILE_COLUMN) return r.fileName;
  const v = (r as Record<string, unknown>)[col.name];
  if (v !== undefined && v !== null && v !== '') return v;
  for (const h of col.headers) {
    const w = (r as Record<string, unknown>)[h];
    if (w !== undefined && w !== null && w !== '') return w;
  }
  return undefined;
}

/** The text a cell shows (and the export writes). */
export function cellText(r: CdrRecord, col: GridColumn): string {
  const v = rawValue(r, col);
  if (v === undefined) return 'N/A';
  if (col.name === 'START_DTTIME') return formatDateTime(v);
  return String(v);
}

/** A cell as the exports take it: the record time as a date-time, every other cell its text. */
export function exportCellValue(r: CdrRecord, col: GridColumn): unknown {
  if (col.name !== 'START_DTTIME') return cellText(r, col);
  const v = rawValue(r, col);
  return v === undefined ? 'N/A' : exportDateTime(v);
}

export interface GridSort {
  column: string;
  direction: 'asc' | 'desc';
}

export const INITIAL_GRID_SORT: GridSort = { column: 'START_DTTIME', direction: 'desc' };

/** A column click: ascending, or descending when it was already ascending. */
export function nextSort(current: GridSort, column: string): GridSort {
  return { column, direction: current.column === column && current.direction === 'asc' ? 'desc' : 'asc' };
}

/** Rows read between two yields of the grid's sort. */
const SORT_STEP = 16_384;

/** The number keys of the rows `from..to` (unreadable as 0): the record time, or the call duration as its leading whole number. */
function numberKeys(duration: (i: number) => unknown, byTime: boolean, timeOf: (i: number) => number, keys: Float64Array, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const k = byTime ? timeOf(i) : parseInt(String(duration(i) ?? ''), 10);
    keys[i] = Number.isNaN(k) ? 0 : k;
  }
}

/**
 * A reader of the value each row's cell holds, as `rawValue` reads it (of
 * `column` where there is no grid column), by place: the store's placed
 * list is read through its placement, no placed record made.
 */
function cellValueReader(rows: readonly CdrRecord[], col: GridColumn | undefined, column: string): (i: number) => unknown {
  if (!col) return fieldReader(rows, column);
  if (col.name === SOURCE_FILE_COLUMN) return fieldReader(rows, 'fileName');
  const readers = [col.name, ...col.headers].map((f) => fieldReader(rows, f));
  return (i) => {
    for (const read of readers) {
      const v = read(i);
      if (v !== undefined && v !== null && v !== '') return v;
    }
    return undefined;
  };
}

/** The text keys of the rows `from..to`: the cell's value lower-cased, "" for none. */
function textKeys(value: (i: number) => unknown, keys: string[], from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const v = value(i);
    keys[i] = v === undefined || v === null ? '' : String(v).toLowerCase();
  }
}

/** `out[from..to)`: the rows in `order`. */
/**
 * The rows in sort order, as steps yielding the share done, so a million
 * rows are sorted in slices. The time and the duration compare as numbers
 * (unreadable as 0), any other column as its text lower-cased, in code-unit
 * order (a missing value as ""); either way ties keep the rows' order, in
 * both directions. Keys are read once per row; the order is a typed sort of
 * the row positions, never a comparison callback per pair. `timeOf` gives
 * the record's time parsed with the filtered list.
 */
export function* sortRowsSteps(
  rows: readonly CdrRecord[],
  sort: GridSort,
  col: GridColumn | undefined,
  timeOf: (i: number) => number,
): Steps<readonly CdrRecord[]> {
  const n = rows.length;
  let keys: Float64Array;
  if (sort.column === 'START_DTTIME' || sort.column === 'CALL_DURATION') {
    keys = new Float64Array(n);
    const duration = fieldReader(rows, 'CALL_DURATION');
    for (let at = 0; at < n; at += SORT_STEP) {
      numberKeys(duration, sort.column === 'START_DTTIME', timeOf, keys, at, Math.min(n, at + SORT_STEP));
      yield 0.3 * (Math.min(n, at + SORT_STEP) / n);
    }
  } else {
    const texts = new Array<string>(n);
    const value = cellValueReader(rows, col, sort.column);
    for (let at = 0; at < n; at += SORT_STEP) {
      textKeys(value, texts, at, Math.min(n, at + SORT_STEP));
      yield 0.1 * (Math.min(n, at + SORT_STEP) / n);
    }
    keys = yield* textRankSteps(texts, 0.1, 0.2);
  }
  const asc = yield* stableOrderSteps(keys, 0.3, 0.5);
  const order = sort.direction === 'asc' ? asc : yield* descendingOrderSteps(asc, keys, 0.8, 0.1);
  // The rows in that order as a list over the order: a placed record is made
  // only for the rows a page shows or an export reads.
  return listOver(n, (j) => rows[order[j]]);
}

/** The rows in sort order, at once (`sortRowsSteps`). */
export function sortRows(
  rows: readonly CdrRecord[],
  sort: GridSort,
  col: GridColumn | undefined,
  timeOf: (i: number) => number,
): readonly CdrRecord[] {
  return runToEnd(sortRowsSteps(rows, sort, col, timeOf));
}

export function pageCount(rowCount: number): number {
  return Math.max(1, Math.ceil(rowCount / GRID_PAGE_SIZE));
}

/** Letters and digits kept, everything else "_", lower-cased. */
export function exportBaseName(sourceName: string | undefined): string {
  if (!sourceName) return 'data_view_export';
  return sourceName.replace(/[^\p{L}\p{N}]/gu, '_').toLowerCase();
}

// ---------- quick date presets ----------

export interface DatePreset {
  label: string;
  from: string;
  to: string;
}

const HOUR_MS = 3_600_000;

/** The quick date ranges as local calendar days, seen from `now`. */
export function datePresets(now: Date): DatePreset[] {
  const today = localDayText(now.getTime());
  const daysBack = (hours: number) => localDayText(now.getTime() - hours * HOUR_MS);
  const y = now.getFullYear();
  const m = now.getMonth();
  const day = (year: number, month: number, date: number) => {
    const d = new Date(2000, 0, 1, 12);
    d.setFullYear(year, month, date);
    return localDayText(d.getTime());
  };
  return [
    { label: 'Today', from: today, to: today },
    { label: 'Last 7 Days', from: daysBack(144), to: today },
    { label: 'Last 30 Days', from: daysBack(696), to: today },
    { label: 'Last 90 Days', from: daysBack(2136), to: today },
    { label: 'This Month', from: day(y, m, 1), to: today },
    { label: 'Last Month', from: day(y, m - 1, 1), to: day(y, m, 0) },
  ];
}

// ---------- watch marks ----------

export interface WatchMark {
  suspectName: string;
  caseName?: string;
  source: 'watchlist' | 'investigation';
}

export type WatchMap = Map<string, WatchMark>;

function addNumber(map: WatchMap, value: unknown, mark: WatchMark) {
  if (typeof value !== 'string' || value.trim() === '') return;
  const trimmed = value.trim();
  for (const v of getPhoneNumberVariants(trimmed)) map.set(v, mark);
  const n = normalizePhoneNumber(trimmed);
  if (n && n !== trimmed) map.set(n, mark);
}

function addImei(map: WatchMap, value: unknown, mark: WatchMark) {
  if (typeof value !== 'string') return;
  const t = value.trim();
  if (t) map.set(t, mark);
}

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** Numbers and IMEIs to marks: the watchlist first, case files after (a later key replaces an earlier one). */
export function buildWatchMap(suspects: readonly WatchlistSuspect[], cases: readonly InvestigationFile[]): WatchMap {
  const map: WatchMap = new Map();
  for (const s of suspects) {
    const mark: WatchMark = { suspectName: s.name, source: 'watchlist' };
    for (const m of list(s.msisdns)) addNumber(map, m, mark);
    for (const i of list(s.imeis)) addImei(map, i, mark);
  }
  for (const c of cases) {
    for (const s of list(c.suspects) as InvestigationFile['suspects']) {
      const mark: WatchMark = { caseName: c.caseName, suspectName: s.name, source: 'investigation' };
      for (const key of ['msisdns', 'bkashNumbers', 'nagadNumbers', 'roketNumbers', 'voipNumbers'] as const) {
        for (const m of list(s[key])) addNumber(map, m, mark);
      }
      for (const i of list(s.imeis)) addImei(map, i, mark);
    }
  }
  return map;
}

function markOfNumber(map: WatchMap, value: unknown): WatchMark | undefined {
  if (typeof value !== 'string') return undefined;
  const t = value.trim();
  if (!t) return undefined;
  const direct = map.get(t) ?? map.get(normalizePhoneNumber(t));
  if (direct) return direct;
  // The slow walk over every key only after both direct lookups failed.
  for (const [key, mark] of map) if (phoneNumbersMatch(t, key)) return mark;
  return undefined;
}

/** A row's mark: its A party, else its B party, else its IMEI. */
export function watchMarkOf(map: WatchMap, r: CdrRecord): WatchMark | undefined {
  if (map.size === 0) return undefined;
  return markOfNumber(map, r.APARTY) ?? markOfNumber(map, r.BPARTY) ?? map.get(String(r.IMEI ?? '').trim() || '\u0000');
}

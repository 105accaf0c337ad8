// Columns, cells and order of the statement grids and timelines. Pure: the
// grid component hands in its member's rules (Nagad, bKash, Roket).
import { formatDateTime, parseDate } from '../base/dateUtils';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { bkashDefaultHeaders, mapBkashHeader, mapNagadHeader, nagadDefaultHeaders } from './statementParsers';
import { BKASH_DESCRIPTION } from './statementDescriptions';
import { fieldsByPlace, pickRows } from '../records/rowColumns';

export const SOURCE_COLUMN = 'Source File Name';
export const PAGE_SIZE = 20;

export const nagadTimelineHeaders = ['TXN_DATE_TIME', 'TXN_ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS', 'REFERENCE', 'SI.', 'fileName'];
export const bkashGridHeaders = ['sl', 'trxId', 'transactionDate', 'trxType', 'sender', 'receiver', 'receiverName', 'reference', 'transactedAmount', 'fee', 'balance', 'transactionDirection', 'fileName'];
export const bkashTimelineHeaders = ['transactionDate', 'trxId', 'trxType', 'sender', 'receiver', 'transactedAmount', 'fee', 'balance', 'reference', 'transactionDirection', 'fileName'];
export const roketGridHeaders = ['TXN_DATE_TIME', 'TXN_ID', 'TXN_TYPE', 'TXN_WITH_ACC', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS', 'fileName'];

export { nagadDefaultHeaders };

type Files = readonly UploadedDataFile<unknown>[];

/** The files a view draws from: the selected ones, or every file when none is selected. */
export function filesInView<F extends { id: string }>(files: readonly F[], selectedIds: readonly string[]): F[] {
  return selectedIds.length === 0 ? [...files] : files.filter((f) => selectedIds.includes(f.id));
}

function union(files: Files, fallback: readonly string[]): string[] {
  const out = new Set<string>();
  for (const f of files) for (const h of f.headers.length > 0 ? f.headers : fallback) out.add(h);
  return [...out];
}

/**
 * The grids' column texts: the active file's headers; else the one selected
 * file's; else the union over the selected files (all files when none is
 * selected); else the defaults.
 */
export function gridHeaders(files: Files, selectedIds: readonly string[], activeId: string | null, defaults: readonly string[]): string[] {
  const active = activeId ? files.find((f) => f.id === activeId) : undefined;
  if (active && active.headers.length > 0) return [...active.headers];
  const selected = files.filter((f) => selectedIds.includes(f.id));
  if (selected.length === 1 && selected[0].headers.length > 0) return [...selected[0].headers];
  const u = union(filesInView(files, selectedIds), defaults);
  return u.length > 0 ? u : [...defaults];
}

/** Nagad timeline: one file with headers gives its own; several the union; else the first file's or the defaults. */
export function nagadTimelineColumns(files: Files, selectedIds: readonly string[]): string[] {
  const inView = filesInView(files, selectedIds);
  if (inView.length === 1 && inView[0].headers.length > 0) return [...inView[0].headers];
  if (inView.length > 1) return union(inView, nagadDefaultHeaders);
  return inView[0]?.headers.length ? [...inView[0].headers] : [...nagadTimelineHeaders];
}

export function bkashTimelineColumns(files: Files, selectedIds: readonly string[]): string[] {
  const u = union(filesInView(files, selectedIds).filter((f) => f.headers.length > 0), []);
  return u.length > 0 ? u : [...bkashTimelineHeaders];
}

/** Columns in the order of their rank; unranked ones follow alphabetically. */
export function orderColumns(columns: readonly string[], rank: (c: string) => number): string[] {
  const ranked = columns.map((c, i) => ({ c, r: rank(c), i }));
  return ranked
    .sort((a, b) => {
      const ar = a.r < 0 ? Infinity : a.r;
      const br = b.r < 0 ? Infinity : b.r;
      if (ar !== br) return ar - br;
      if (ar === Infinity) return a.c.localeCompare(b.c);
      return a.i - b.i;
    })
    .map((x) => x.c);
}

export const nagadField = (column: string): string => (column === SOURCE_COLUMN ? 'fileName' : mapNagadHeader(column) ?? column);
export const bkashField = (column: string): string => (column === SOURCE_COLUMN ? 'fileName' : mapBkashHeader(column) ?? column);
export const roketField = (column: string): string => (column === SOURCE_COLUMN ? 'fileName' : column.trim().toLowerCase());

const nagadTimelineFields = nagadTimelineHeaders.map((h) => nagadField(h));
const bkashFieldsRank = (list: readonly string[]) => (c: string) => list.indexOf(bkashField(c));

export const nagadGridRank = (c: string) => nagadDefaultHeaders.indexOf(c);
export const nagadTimelineRank = (c: string) => nagadTimelineFields.indexOf(nagadField(c));
export const bkashGridRank = bkashFieldsRank(bkashGridHeaders);
export const bkashTimelineRank = bkashFieldsRank(bkashTimelineHeaders);
const roketLower = roketGridHeaders.map((h) => h.toLowerCase());
export const roketGridRank = (c: string) => roketLower.indexOf(c.toLowerCase());

/** Nagad titles: "_" as blanks, and the abbreviations in capitals. */
export function nagadTitle(column: string): string {
  return column.replace(/_/g, ' ').replace(/\b(txn|acc|blc|si)\b/gi, (w) => w.toUpperCase());
}

// The grid titles of the statement's fields are the bKash description's; the
// direction the parser derives and the file name are the grid's own columns.
const BKASH_TITLES = new Map<string, string>([
  ...BKASH_DESCRIPTION.fields.map((f) => [f.field, f.title] as const),
  ['transactionDirection', 'Direction'], ['fileName', 'Source File'],
]);

/** Split at capitals, first letter in capitals. */
export function splitCapitals(text: string): string {
  const s = text.replace(/([a-z0-9])([A-Z])/g, '$1 $2').trim();
  return s.charAt(0).toUpperCase() + s.slice(1);
}

export function bkashTitle(column: string): string {
  if (column === SOURCE_COLUMN) return SOURCE_COLUMN;
  return BKASH_TITLES.get(bkashField(column)) ?? splitCapitals(column);
}

/** A number from a cell after removing "৳", "," and "tk"; null when it is none. */
export function amountOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const t = value.replace(/৳|,|tk/gi, '').trim();
  if (t === '') return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

const blank = (v: unknown) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

export const NAGAD_TIME_FIELDS = new Set(['TXN_DATE_TIME']);
export const NAGAD_AMOUNT_FIELDS = new Set(['TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN']);
export const NAGAD_NUMERIC_FIELDS = new Set(['TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'si']);
export const BKASH_TIME_FIELDS = new Set(['transactionDate']);
export const BKASH_AMOUNT_FIELDS = new Set(['transactedAmount', 'fee', 'balance']);
export const BKASH_NUMERIC_FIELDS = new Set(['transactedAmount', 'fee', 'balance', 'sl']);

export interface CellRules {
  timeFields: ReadonlySet<string>;
  amountFields: ReadonlySet<string>;
}

/** The text of one cell: times in the shared form, amounts with 2 decimals, absent values "N/A". */
export function cellText(record: object, field: string, rules: CellRules): string {
  const v = (record as Record<string, unknown>)[field];
  if (blank(v)) return 'N/A';
  if (rules.timeFields.has(field)) return formatDateTime(v);
  if (rules.amountFields.has(field)) {
    const n = amountOf(v);
    return n === null ? 'N/A' : n.toFixed(2);
  }
  return String(v);
}

export interface SortRules {
  timeFields: ReadonlySet<string>;
  numericFields: ReadonlySet<string>;
}

const timeValue = (v: unknown) => (blank(v) ? 0 : parseDate(v)?.getTime() ?? 0);

/**
 * Sorts a copy. Times and numeric fields compare with a missing value as 0;
 * other fields compare as texts ignoring case, a missing value last in both directions.
 */
export function sortRecords<R extends object>(records: readonly R[], field: string, direction: 'asc' | 'desc', rules: SortRules): R[] {
  const sign = direction === 'asc' ? 1 : -1;
  // The keys are read by place: a list kept as columns makes no record for them.
  const fields = fieldsByPlace(records);
  const get = (i: number) => (fields(i) as Record<string, unknown>)[field];
  const n = records.length;
  const places = (keyed: { i: number }[]) => pickRows(records, keyed.map((x) => x.i));
  if (rules.timeFields.has(field) || rules.numericFields.has(field)) {
    const key = rules.timeFields.has(field) ? timeValue : (v: unknown) => amountOf(v) ?? 0;
    const keyed = Array.from({ length: n }, (_, i) => ({ i, k: key(get(i)) }));
    keyed.sort((a, b) => (a.k - b.k) * sign);
    return places(keyed);
  }
  const keyed = Array.from({ length: n }, (_, i) => {
    const v = get(i);
    return { i, k: blank(v) ? null : typeof v === 'number' ? v : String(v).toLowerCase() };
  });
  keyed.sort((a, b) => {
    if (a.k === null) return b.k === null ? 0 : 1;
    if (b.k === null) return -1;
    if (typeof a.k === 'number' && typeof b.k === 'number') return (a.k - b.k) * sign;
    const x = String(a.k);
    const y = String(b.k);
    return (x < y ? -1 : x > y ? 1 : 0) * sign;
  });
  return places(keyed);
}

/** Export names from a source name: every character other than a-z, A-Z, 0-9 as "_", lower-cased. */
export function exportBaseName(sourceName: string): string {
  return sourceName.replace(/[^a-zA-Z0-9]/g, '_').toLowerCase();
}

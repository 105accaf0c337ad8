// What the IPDR, LAC/cell and SMS imports share: alias matching of header
// texts, the choice of the header row among the first rows, the column plan
// (through headerMapping's rule) and cell conversions.
// No React here; the same code runs in tests and benchmarks as it is.
import { utils } from '@e965/xlsx';
import { parseDate } from '../base/dateUtils';
import { fillFromRow, planColumns as planMatchedColumns, type ColumnPlan, type HeaderMatch } from './headerMapping';
import { cellToText, generalCellValue, openWorkbook, usesDate1904, valueRange, type SheetCell, type SheetRow } from './readSpreadsheet';

/** What a sheet source's parser gives: its records and the header texts. */
export interface ParseResult<R> {
  records: R[];
  headers: string[];
  /** What the reading says about the workbook's other sheets (read as a continuation, or not read). */
  notes?: string[];
}

/**
 * The header row is looked for among this many first non-blank rows:
 * operators' exports often carry a title, a banner or the case details above
 * the header.
 */
export const HEADER_SCAN_ROWS = 10;

/** Indices of the first HEADER_SCAN_ROWS non-blank rows. */
export function headerCandidates(rows: readonly ArrayLike<unknown>[]): number[] {
  const out: number[] = [];
  for (let r = 0; r < rows.length && out.length < HEADER_SCAN_ROWS; r++) {
    const row = rows[r];
    for (let j = 0; j < row.length; j++) {
      if (cellToText(row[j]).trim() !== '') {
        out.push(r);
        break;
      }
    }
  }
  return out;
}

/**
 * The header row of a sheet whose parser tests one row at a time: the first
 * row when `isHeader` accepts it, else the first candidate it accepts, else
 * the first row (the parser's own reading of a header-less sheet).
 */
export function findHeaderRow(rows: readonly ArrayLike<unknown>[], isHeader: (row: ArrayLike<unknown>) => boolean): number {
  if (rows.length === 0 || isHeader(rows[0])) return 0;
  return headerCandidates(rows).find((r) => isHeader(rows[r])) ?? 0;
}

/** [key, field] pairs in table order. */
export type AliasTable<F extends string> = ReadonlyArray<readonly [string, F]>;

export function aliasTable<F extends string>(groups: ReadonlyArray<readonly [F, readonly string[]]>): AliasTable<F> {
  return groups.flatMap(([field, keys]) => keys.map((k) => [k, field] as const));
}

const isNumericText = (text: string): boolean => text !== '' && !Number.isNaN(Number(text));

export interface HeaderRowScoring {
  /** +3 for a cell that is itself a key (or, for LAC, that the resolver resolves). */
  isKey: (text: string) => boolean;
  /** Lower-cased key beginnings for the +2 term; none for LAC. */
  prefixes?: readonly string[];
}

/** Beginnings (up to five characters) of every key, lower-cased, without repeats. */
export function keyPrefixes(keys: readonly string[]): string[] {
  return [...new Set(keys.map((k) => k.slice(0, 5).toLowerCase()).filter((p) => p !== ''))];
}

/**
 * Index of the header row among the first HEADER_SCAN_ROWS non-blank rows:
 * the best scoring row with more than three non-empty cells, the earlier on
 * a tie, the first row when none qualifies.
 */
export function chooseHeaderRow(rows: readonly SheetRow[], scoring: HeaderRowScoring): number {
  let best = 0;
  let bestScore = -Infinity;
  for (const r of headerCandidates(rows)) {
    const texts = rows[r].map((c) => cellToText(c).trim()).filter((t) => t !== '');
    if (texts.length <= 3) continue;
    let score = 0;
    for (const t of texts) {
      if (!isNumericText(t)) score += 1;
      const lower = t.toLowerCase();
      if (scoring.prefixes && scoring.prefixes.some((p) => lower.includes(p))) score += 2;
      if (scoring.isKey(t)) score += 3;
    }
    if (score > bestScore) {
      bestScore = score;
      best = r;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Column plan: which key each column fills, and when it may overwrite (the
// rule itself is headerMapping's).

/** The plan of a header row from each column's key (null: skipped) and whether only the fuzzy step named it. */
export function planColumns(targets: ReadonlyArray<{ key: string | null; fuzzy: boolean }>): ColumnPlan<string>[] {
  return planMatchedColumns(targets.map((t) => (t.key === null ? null : { field: t.key, exact: !t.fuzzy })));
}

const isEmptyText = (value: unknown): boolean => value === '';

/**
 * Fills a record from one row. `convert` gives a column's value or undefined
 * for "no value". A later column replaces an earlier one's value, except that
 * an empty value ("") never replaces a filled field and a fuzzy column never
 * replaces a value that an exact column of the same row gave.
 */
export function fillColumns(
  record: Record<string, unknown>,
  row: SheetRow,
  plan: ReadonlyArray<ColumnPlan<string>>,
  convert: (cell: SheetCell | undefined, key: string) => unknown,
): boolean {
  return fillFromRow(record, row, plan, convert as (cell: unknown, key: string) => unknown, isEmptyText);
}

// ---------------------------------------------------------------------------
// Cell conversions.

/** Trimmed text of a cell; "" for a missing cell. */
export function cellText(cell: unknown): string {
  return cell === undefined ? '' : cellToText(cell).trim();
}

/** Whether a cell carries no value: missing, blank, or "n/a" in any case. */
export function isBlankOrNa(text: string): boolean {
  return text === '' || text.toLowerCase() === 'n/a';
}

const LEADING_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;
const GROUPED_NUMBER = /^[+-]?\d{1,3}(?:,\d{3})+(?:\.\d+)?(?![\d,])/;

/**
 * The decimal number at the start of a cell; undefined when it starts with
 * none. Thousands separators ("12,345") are removed first, so grouped counts
 * are read whole instead of stopping at the first comma.
 */
export function readLeadingNumber(cell: unknown): number | undefined {
  if (typeof cell === 'number') return Number.isFinite(cell) ? cell : undefined;
  let text = cellText(cell);
  const grouped = GROUPED_NUMBER.exec(text);
  if (grouped) text = grouped[0].replace(/,/g, '');
  const m = LEADING_NUMBER.exec(text);
  if (!m) return undefined;
  const n = Number(m[0]);
  return Number.isFinite(n) ? n : undefined;
}

/** ISO-8601 UTC text of a readable time, else the text unchanged. */
export function readTimeText(text: string): string {
  const d = parseDate(text);
  return d && !Number.isNaN(d.getTime()) ? d.toISOString() : text;
}

/**
 * Every row of the first sheet, blank rows included ("" for empty cells),
 * as the LAC and SMS imports read their files.
 */
export function readRowsKeepingBlanks(bytes: ArrayBuffer | Uint8Array): SheetRow[] {
  const workbook = openWorkbook(bytes);
  const name = workbook.SheetNames[0];
  const sheet = name === undefined ? undefined : workbook.Sheets[name];
  const date1904 = usesDate1904(workbook);
  const range = valueRange(sheet, date1904);
  if (!sheet || !range) return [];
  const width = range.e.c - range.s.c + 1;
  const dense = sheet['!data'];
  const rows: SheetRow[] = [];
  for (let r = 0; r <= range.e.r; r++) {
    const row: SheetRow = new Array(width);
    const cells = dense?.[r];
    for (let j = 0; j < width; j++) {
      row[j] = generalCellValue(cells?.[range.s.c + j], date1904);
    }
    rows.push(row);
  }
  return rows;
}

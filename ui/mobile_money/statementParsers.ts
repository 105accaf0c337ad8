// Nagad and bKash statement workbooks to records. Statements come from the
// operators, from investigators' own sheets and from OCR of printed pages, so
// the header row is found by scoring the first rows, headers may be English
// or Bengali, and a sheet without a header row is read in the operator layout.
import { parseDate } from '../base/dateUtils';
import { applyColumns, isReservedKey, leadingNumber, planColumns, type ColumnPlan, type HeaderMatch } from '../records/headerMapping';
import { cellToText, parseExcelFileWithProgress, type ReadProgress, type SheetRow } from '../records/readSpreadsheet';
import { isAmountCell, isReadableTimeCell, mostRowsHave, nonBlankRows, SHAPE_SAMPLE_ROWS } from '../records/rowShapes';
import type { BkashDirection, BkashRecord, NagadRecord } from './statementRecords';
import { commaDecimalColumns, DecimalCommaWatch, rowWithPointDecimals, withPointDecimals } from '../records/decimalComma';
import { fieldColumnGroups, findSplitDateTime, findSplitTimes, joinSplitRows, type SampleWatch } from '../records/splitDateTime';
import { emptyReading } from '../records/sheetRecords';
import { RowColumnsFill } from '../records/rowColumnsFill';
import { readAllRows, type SheetReading } from '../records/streamedSheet';
import { describedResolver, operatorHeaders } from '../records/sourceDescription';
import { BKASH_DESCRIPTION, NAGAD_DESCRIPTION, type BkashField, type NagadField } from './statementDescriptions';

export interface StatementParseResult<R> {
  records: R[];
  headers: string[];
  identifiedRawHeaders?: string[];
}

export const nagadCriticalKeys: readonly NagadField[] = ['TXN_ID', 'TXN_DATE_TIME', 'TXN_AMT', 'STATEMENT_FOR_ACC', 'TXN_TYPE_DR_CR', 'TXN_TYPE'];
export const nagadDefaultHeaders = operatorHeaders(NAGAD_DESCRIPTION);
export const bkashCriticalKeys: readonly BkashField[] = ['trxId', 'transactionDate', 'sender', 'receiver', 'transactedAmount'];
export const bkashDefaultHeaders = operatorHeaders(BKASH_DESCRIPTION);

interface HeaderMapper<F extends string> {
  match: (header: unknown) => HeaderMatch<F> | null;
}

// A fee column must never be read as the amount ("Fee Amount" contains "amount").
const FEE_WORD = /fee|ফি/;

const nagadMapper: HeaderMapper<NagadField> = describedResolver(NAGAD_DESCRIPTION, {
  beforeContained: (t) => (FEE_WORD.test(t) ? null : undefined),
});
const bkashMapper: HeaderMapper<BkashField> = describedResolver(BKASH_DESCRIPTION, {
  beforeContained: (t) => (FEE_WORD.test(t) ? { field: 'fee', exact: false } : undefined),
});

export const mapNagadHeader = (header: unknown): NagadField | null => nagadMapper.match(header)?.field ?? null;
export const mapBkashHeader = (header: unknown): BkashField | null => bkashMapper.match(header)?.field ?? null;

const DEBIT_WORDS = ['send money', 'payment', 'cash out', 'airtime topup', 'mobile recharge'];
const CREDIT_WORDS = ['cash in', 'receive money', 'received', 'add money'];

/** Receive phrases are tested first: "Payment Received" is money in. */
export function bkashDirectionFromType(type: string): BkashDirection {
  const t = type.toLowerCase();
  if (CREDIT_WORDS.some((w) => t.includes(w))) return 'CREDIT';
  if (DEBIT_WORDS.some((w) => t.includes(w))) return 'DEBIT';
  return 'OTHER';
}

const DATE_START = /^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}/;
const DAY_MONTH_YEAR = /\d{1,2}-(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)-\d{2,4}/i;

interface ParserConfig<F extends string> {
  label: string;
  mapper: HeaderMapper<F>;
  critical: ReadonlySet<F>;
  defaults: string[];
  defaultBonus: boolean;
  threshold: number;
  bkashDates: boolean;
  amountFields: ReadonlySet<F>;
  timeField: F;
  /** Where the operator layout keeps the time and the amount. */
  layoutTimeColumn: number;
  layoutAmountColumn: number;
}

/**
 * Whether the rows under a missing header row have a statement's cells in
 * the operator layout's places: a readable date and an amount in most rows.
 * Anything else (a CDR workbook, a LAC dump) is no statement by position.
 */
function fitsOperatorLayout<F extends string>(rows: readonly ArrayLike<unknown>[], choice: HeaderChoice, c: ParserConfig<F>): boolean {
  return mostRowsHave(rows.slice(choice.rowIndex + 1), (row) => {
    const amount = row[c.layoutAmountColumn];
    return isReadableTimeCell(row[c.layoutTimeColumn]) && cellToText(amount).trim() !== '' && isAmountCell(amount);
  });
}

function layoutRefused<F extends string>(rows: readonly ArrayLike<unknown>[], choice: HeaderChoice, c: ParserConfig<F>, fileName: string): boolean {
  if (choice.accepted || fitsOperatorLayout(rows, choice, c)) return false;
  console.warn(`${c.label}: ${fileName} has neither a header row nor dates and amounts in the operator layout; no records read.`);
  return true;
}

function looksLikeData(text: string, bkashDates: boolean): boolean {
  if (/^\d{8,}$/.test(text)) return true;
  const lower = text.toLowerCase();
  if (lower.includes('date') || lower.includes('time')) return false;
  return DATE_START.test(text) || (bkashDates && DAY_MONTH_YEAR.test(text));
}

const isBlankCell = (c: unknown) => c == null || cellToText(c).trim() === '';

interface HeaderChoice {
  rowIndex: number;
  headers: string[];
  score: number;
  accepted: boolean;
  /** The operator layout's header row was looked for down every row given and not found. */
  serialMissing?: boolean;
}

function scoreRows<F extends string>(rows: readonly ArrayLike<unknown>[], c: ParserConfig<F>): { index: number; score: number } {
  const defaultsLower = new Set(c.defaults.map((h) => h.toLowerCase()));
  let best = { index: -1, score: -Infinity };
  for (let r = 0; r < Math.min(10, rows.length); r++) {
    const cells = Array.from(rows[r], (v) => cellToText(v).trim()).filter((t) => t !== '');
    if (cells.length < 3) continue;
    let score = 0;
    const criticals = new Set<F>();
    for (const text of cells) {
      const m = c.mapper.match(text);
      if (m) {
        score += 1;
        if (c.critical.has(m.field)) {
          score += 3;
          criticals.add(m.field);
        }
        if (c.defaultBonus && defaultsLower.has(text.toLowerCase())) score += 2;
      }
      if (looksLikeData(text, c.bkashDates)) score -= 3;
    }
    score += criticals.size < 2 ? -5 : 2 * criticals.size;
    score /= cells.length;
    if (score > best.score) best = { index: r, score };
  }
  return best;
}

const SERIAL_CELL = /^(si\.?|sl\.? ?no\.?)$/;

function chooseHeader<F extends string>(rows: readonly ArrayLike<unknown>[], c: ParserConfig<F>, fileName: string): HeaderChoice {
  const best = scoreRows(rows, c);
  if (best.index >= 0 && best.score >= c.threshold) {
    const headers = Array.from(rows[best.index], (v) => cellToText(v).trim());
    while (headers.length > 0 && headers[headers.length - 1] === '') headers.pop();
    return { rowIndex: best.index, headers, score: best.score, accepted: true };
  }
  console.warn(`${c.label}: no header row found in ${fileName} (best score ${best.score}); reading the operator layout.`);
  let rowIndex = 0;
  let serialMissing = false;
  if (c.defaultBonus) {
    const found = rows.findIndex((row) => Array.from(row).some((v) => SERIAL_CELL.test(cellToText(v).trim().toLowerCase())));
    rowIndex = found >= 0 ? found : 0;
    serialMissing = found < 0;
  }
  return { rowIndex, headers: [...c.defaults], score: best.score, accepted: false, serialMissing };
}

function readStatementCell<F extends string>(c: ParserConfig<F>, cell: unknown, field: F): string | number | undefined {
  if (cell == null) return undefined;
  const text = cellToText(cell).trim();
  if (text === '' || text.toLowerCase() === 'n/a') return undefined;
  if (c.amountFields.has(field)) {
    const n = leadingNumber(text.replace(/৳|,|tk\.?/gi, '').trim());
    return Number.isNaN(n) ? undefined : n;
  }
  if (field === c.timeField) {
    // Date cells carry the sheet's wall clock; their text reads back as local time.
    const when = parseDate(text);
    return when ? when.toISOString() : cellToText(cell);
  }
  if (field === 'TXN_TYPE_DR_CR') {
    const u = text.toUpperCase();
    if (u === 'CR' || u === 'CR.' || u === 'CREDIT') return 'CREDIT';
    if (u === 'DR' || u === 'DR.' || u === 'DEBIT') return 'DEBIT';
    return u;
  }
  return text;
}

// Small enough that building one chunk stays well under a frame budget of tens of ms.
const ROW_CHUNK = 2_000;

function randomTag(): string {
  return Math.random().toString(36).slice(2, 7).padEnd(5, '0');
}

/**
 * Whether more rows could move the header choice of a statement without a
 * header row: the operator layout's serial cell is looked for down the whole
 * sheet, and its shape sampled on the rows below the header.
 */
function choiceOpen(rows: readonly ArrayLike<unknown>[], choice: HeaderChoice): boolean {
  if (choice.accepted) return false;
  return !!choice.serialMissing || nonBlankRows(rows.slice(choice.rowIndex + 1), SHAPE_SAMPLE_ROWS).length < SHAPE_SAMPLE_ROWS;
}

interface StatementReadingOptions<F extends string, R> {
  finish: (values: Partial<Record<F, string | number>>) => R | null;
  /** Fewer than two of the statement's key columns: no records (Nagad). */
  needsTwoKeys?: boolean;
  /**
   * The rows given are the whole sheet: each amount column's decimal
   * separator is decided on them. Otherwise the rows are the sheet's first
   * and the separators are watched as the rows come (`settled`).
   */
  whole: boolean;
  /**
   * The records are kept as the file's columns (`records/rowColumnsFill.ts`),
   * each made when read and named "<file name>-<row>" until the panel names
   * them; else each is made whole.
   */
  asColumns?: boolean;
}

const isBlankRow = (row: ArrayLike<unknown>) => Array.from(row).every(isBlankCell);

/**
 * A statement's reading of a sheet whose first rows (or all rows) are
 * `rows`: the header row, the column plan and the split time decided on
 * them, then the records of the rows handed on.
 */
function statementReading<F extends string, R>(
  rows: readonly ArrayLike<unknown>[],
  fileName: string,
  c: ParserConfig<F>,
  o: StatementReadingOptions<F, R>,
): SheetReading<R> & { choice: HeaderChoice } {
  const choice = chooseHeader(rows, c, fileName);
  const watch: SampleWatch = { open: choiceOpen(rows, choice) };
  const none = () => ({ ...emptyReading<R>(choice.headers), open: watch.open, choice });
  if (layoutRefused(rows, choice, c, fileName)) return none();
  const plans = statementPlans(c, choice, rows, watch);
  if (o.needsTwoKeys) {
    const criticalCount = plans.filter((p) => c.critical.has(p.field)).length;
    if (criticalCount < 2) {
      console.error(`${c.label}: ${fileName} has ${criticalCount} key columns (${plans.map((p) => p.field).join(', ')}); no records read.`);
      return none();
    }
  }
  const start = choice.rowIndex + 1;
  const read = (cell: unknown, field: F) => readStatementCell(c, cell, field);
  // Per file and column: amounts written with decimal commas, and a day column beside a time-of-day column.
  const amountColumns = [...new Set(plans.filter((p) => c.amountFields.has(p.field)).map((p) => p.index))];
  const commaColumns = o.whole ? commaDecimalColumns(rows, start, amountColumns) : [];
  const separators = o.whole ? [] : amountColumns.map((j) => [j, new DecimalCommaWatch()] as const);
  const fixed = commaColumns.length > 0 ? withPointDecimals(rows, start, commaColumns) : rows;
  const splits = findSplitTimes(choice.headers, fixed, start, fieldColumnGroups(plans, [c.timeField]), watch);
  const made: R[] = [];
  const fill = o.asColumns ? new RowColumnsFill(fileName) : null;
  let listed: { count: number; list: R[] } | null = null;
  let position = 0;
  return {
    choice,
    headers: choice.headers,
    open: watch.open,
    get records() {
      if (!fill) return made;
      if (listed?.count !== fill.length) listed = { count: fill.length, list: fill.records<R & object>() };
      return listed.list;
    },
    take(taken, rowNumbers) {
      for (let i = 0; i < taken.length; i++) {
        const r = position++;
        if (r < start) continue;
        let row: ArrayLike<unknown> = taken[i];
        for (const [j, w] of separators) {
          const cell = row[j];
          if (typeof cell === 'string') w.add(cell);
        }
        if (commaColumns.length > 0) row = rowWithPointDecimals(row, commaColumns);
        if (splits.length > 0) row = joinSplitRows(row, splits);
        if (isBlankRow(row)) continue;
        const values = {} as Partial<Record<F, string | number>>;
        applyColumns(row, plans, read, values);
        const record = o.finish(values);
        if (!record) continue;
        if (fill) {
          fill.add(record as Record<string, unknown>, rowNumbers[i]);
          continue;
        }
        Object.assign(record as object, {
          id: `${fileName}-${r}-${randomTag()}`,
          sourceFileId: fileName,
          fileName,
          rowIndex: rowNumbers[i],
        });
        made.push(record);
      }
    },
    // Amounts read with the point stand unless a column turned out to use the decimal comma.
    settled: () => !separators.some(([, w]) => w.verdict()),
  };
}

/** The records of all `rows` through a reading made on them, in chunks. */
async function readWhole<R>(reading: SheetReading<R>, rows: readonly ArrayLike<unknown>[], rowNumbers?: readonly number[]): Promise<R[]> {
  await readAllRows(reading, rows as readonly SheetRow[], rowNumbers, ROW_CHUNK);
  return reading.records;
}

const NAGAD: ParserConfig<NagadField> = {
  label: 'Nagad',
  mapper: nagadMapper,
  critical: new Set(nagadCriticalKeys),
  defaults: nagadDefaultHeaders,
  defaultBonus: true,
  threshold: 0.9,
  bkashDates: false,
  amountFields: new Set<NagadField>(['TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN']),
  timeField: 'TXN_DATE_TIME',
  layoutTimeColumn: 1,
  layoutAmountColumn: 9,
};

const BKASH: ParserConfig<BkashField> = {
  label: 'bKash',
  mapper: bkashMapper,
  critical: new Set(bkashCriticalKeys),
  defaults: bkashDefaultHeaders,
  defaultBonus: false,
  threshold: 0.8,
  bkashDates: true,
  amountFields: new Set<BkashField>(['transactedAmount', 'fee', 'balance']),
  timeField: 'transactionDate',
  layoutTimeColumn: 2,
  layoutAmountColumn: 8,
};

/**
 * The column plan of a statement's header row. A column the statement's
 * fields do not know is kept on the record under its own title ("Agent
 * Code"), as the grid shows it; the day or time-of-day half of a split time
 * goes into the time field instead.
 */
function statementPlans<F extends string>(c: ParserConfig<F>, choice: HeaderChoice, rows: readonly ArrayLike<unknown>[], watch?: SampleWatch): ColumnPlan<F>[] {
  const known = choice.headers.map((h) => (h === '' ? null : c.mapper.match(h)));
  const timeColumns = fieldColumnGroups(planColumns(known), [c.timeField])[0];
  const split = findSplitDateTime(choice.headers, rows, choice.rowIndex + 1, timeColumns, watch);
  const partners = split ? [split.dayColumn, split.timeColumn].filter((j) => !split.fieldColumns.includes(j)) : [];
  return planColumns(
    choice.headers.map((h, j) => known[j] ?? (h === '' || partners.includes(j) || isReservedKey(h) ? null : { field: h as F, exact: true })),
  );
}

const nonBlank = (v: unknown) => v !== undefined && String(v).trim() !== '';

const NAGAD_READING = {
  needsTwoKeys: true,
  finish: (v: Partial<Record<NagadField, string | number>>) => {
    if (!nonBlank(v.TXN_ID)) return null;
    if (!nonBlank(v.TXN_DATE_TIME) && typeof v.TXN_AMT !== 'number') return null;
    return v as unknown as NagadRecord;
  },
};

const BKASH_READING = {
  finish: (v: Partial<Record<BkashField, string | number>>) => {
    if (typeof v.transactedAmount !== 'number') return null;
    const anyCritical = bkashCriticalKeys.some((k) => (k === 'transactedAmount' ? v.transactedAmount !== 0 : nonBlank(v[k])));
    if (!anyCritical) return null;
    const record = v as unknown as BkashRecord;
    if (record.trxType !== undefined) record.transactionDirection = bkashDirectionFromType(String(record.trxType));
    return record;
  },
};

/** The Nagad reading of a statement sheet whose first rows are `rows`, for records kept as columns (else made whole) as the rows arrive. */
export function nagadReading(fileName: string, rows: readonly ArrayLike<unknown>[], asColumns = true): SheetReading<NagadRecord> {
  return statementReading(rows, fileName, NAGAD, { ...NAGAD_READING, whole: false, asColumns });
}

/** The bKash reading of a statement sheet whose first rows are `rows`, for records kept as columns (else made whole) as the rows arrive. */
export function bkashReading(fileName: string, rows: readonly ArrayLike<unknown>[], asColumns = true): SheetReading<BkashRecord> {
  return statementReading(rows, fileName, BKASH, { ...BKASH_READING, whole: false, asColumns });
}

/** Nagad records from the rows of a statement's first sheet. */
export async function nagadFromRows(
  fileName: string,
  rows: readonly ArrayLike<unknown>[],
  rowNumbers?: readonly number[],
): Promise<StatementParseResult<NagadRecord>> {
  const reading = statementReading(rows, fileName, NAGAD, { ...NAGAD_READING, whole: true });
  const records = await readWhole(reading, rows, rowNumbers);
  const result = { headers: reading.headers, identifiedRawHeaders: reading.headers };
  const { choice } = reading;
  const dataRows = rows.length - choice.rowIndex - 1;
  if (records.length === 0 && dataRows > 0) {
    console.warn(`Nagad: none of ${dataRows} rows of ${fileName} is a transaction (score ${choice.score}, header row ${choice.rowIndex}, headers ${choice.headers.join(', ')}).`);
  }
  return { records, ...result };
}

/** bKash records from the rows of a statement's first sheet. */
export async function bkashFromRows(
  fileName: string,
  rows: readonly ArrayLike<unknown>[],
  rowNumbers?: readonly number[],
): Promise<StatementParseResult<BkashRecord>> {
  const reading = statementReading(rows, fileName, BKASH, { ...BKASH_READING, whole: true });
  return { records: await readWhole(reading, rows, rowNumbers), headers: reading.headers };
}

export async function parseNagadExcelFile(file: File, onProgress?: ReadProgress): Promise<StatementParseResult<NagadRecord>> {
  const sheet = await parseExcelFileWithProgress(file, onProgress);
  return nagadFromRows(file.name, sheet.fullSheet, sheet.rowNumbers);
}

export async function parseBkashExcelFile(file: File, onProgress?: ReadProgress): Promise<StatementParseResult<BkashRecord>> {
  const sheet = await parseExcelFileWithProgress(file, onProgress);
  return bkashFromRows(file.name, sheet.fullSheet, sheet.rowNumbers);
}

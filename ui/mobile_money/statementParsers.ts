// Nagad and bKash statement workbooks to records. Statements come from the
// operators, from investigators' own sheets and from OCR of printed pages, so
// the header row is found by scoring the first rows, headers may be English
// or Bengali, and a sheet without a header row is read in the operator layout.
import { parseDate } from '../base/dateUtils';
import { processArrayInChunks } from '../records/batching';
import { applyColumns, isReservedKey, leadingNumber, planColumns, type ColumnPlan, type HeaderMatch } from '../records/headerMapping';
import { cellToText, parseExcelFileWithProgress, type ReadProgress } from '../records/readSpreadsheet';
import { isAmountCell, isReadableTimeCell, mostRowsHave } from '../records/rowShapes';
import type { BkashDirection, BkashRecord, NagadRecord } from './statementRecords';
import { withPointDecimals } from '../records/decimalComma';
import { fieldColumnGroups, findSplitDateTime, joinSplitTimes } from '../records/splitDateTime';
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
  if (c.defaultBonus) {
    const found = rows.findIndex((row) => Array.from(row).some((v) => SERIAL_CELL.test(cellToText(v).trim().toLowerCase())));
    rowIndex = found >= 0 ? found : 0;
  }
  return { rowIndex, headers: [...c.defaults], score: best.score, accepted: false };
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

async function buildRecords<F extends string, R>(
  rows: readonly ArrayLike<unknown>[],
  fileName: string,
  c: ParserConfig<F>,
  choice: HeaderChoice,
  plans: ColumnPlan<F>[],
  finish: (values: Partial<Record<F, string | number>>) => R | null,
  rowNumbers?: readonly number[],
): Promise<R[]> {
  const start = choice.rowIndex + 1;
  const read = (cell: unknown, field: F) => readStatementCell(c, cell, field);
  // Per file and column: amounts written with decimal commas, and a day column beside a time-of-day column.
  const amountColumns = plans.filter((p) => c.amountFields.has(p.field)).map((p) => p.index);
  const body = joinSplitTimes(choice.headers, withPointDecimals(rows, start, amountColumns), start, fieldColumnGroups(plans, [c.timeField]));
  return processArrayInChunks(
    body.slice(start),
    (chunk, offset) => {
      const out: R[] = [];
      for (let i = 0; i < chunk.length; i++) {
        const row = chunk[i];
        if (Array.from(row).every(isBlankCell)) continue;
        const r = start + offset + i;
        const values = {} as Partial<Record<F, string | number>>;
        applyColumns(row, plans, read, values);
        const record = finish(values);
        if (!record) continue;
        Object.assign(record as object, {
          id: `${fileName}-${r}-${randomTag()}`,
          sourceFileId: fileName,
          fileName,
          rowIndex: rowNumbers?.[r] ?? r + 1,
        });
        out.push(record);
      }
      return out;
    },
    ROW_CHUNK,
  );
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
function statementPlans<F extends string>(c: ParserConfig<F>, choice: HeaderChoice, rows: readonly ArrayLike<unknown>[]): ColumnPlan<F>[] {
  const known = choice.headers.map((h) => (h === '' ? null : c.mapper.match(h)));
  const timeColumns = fieldColumnGroups(planColumns(known), [c.timeField])[0];
  const split = findSplitDateTime(choice.headers, rows, choice.rowIndex + 1, timeColumns);
  const partners = split ? [split.dayColumn, split.timeColumn].filter((j) => !split.fieldColumns.includes(j)) : [];
  return planColumns(
    choice.headers.map((h, j) => known[j] ?? (h === '' || partners.includes(j) || isReservedKey(h) ? null : { field: h as F, exact: true })),
  );
}

const nonBlank = (v: unknown) => v !== undefined && String(v).trim() !== '';

/** Nagad records from the rows of a statement's first sheet. */
export async function nagadFromRows(
  fileName: string,
  rows: readonly ArrayLike<unknown>[],
  rowNumbers?: readonly number[],
): Promise<StatementParseResult<NagadRecord>> {
  const choice = chooseHeader(rows, NAGAD, fileName);
  const plans = statementPlans(NAGAD, choice, rows);
  const criticalCount = plans.filter((p) => NAGAD.critical.has(p.field)).length;
  const result = { headers: choice.headers, identifiedRawHeaders: choice.headers };
  if (layoutRefused(rows, choice, NAGAD, fileName)) return { records: [], ...result };
  if (criticalCount < 2) {
    console.error(`Nagad: ${fileName} has ${criticalCount} key columns (${plans.map((p) => p.field).join(', ')}); no records read.`);
    return { records: [], ...result };
  }
  const records = await buildRecords(rows, fileName, NAGAD, choice, plans, (v) => {
    if (!nonBlank(v.TXN_ID)) return null;
    if (!nonBlank(v.TXN_DATE_TIME) && typeof v.TXN_AMT !== 'number') return null;
    return v as unknown as NagadRecord;
  }, rowNumbers);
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
  const choice = chooseHeader(rows, BKASH, fileName);
  if (layoutRefused(rows, choice, BKASH, fileName)) return { records: [], headers: choice.headers };
  const plans = statementPlans(BKASH, choice, rows);
  const records = await buildRecords(rows, fileName, BKASH, choice, plans, (v) => {
    if (typeof v.transactedAmount !== 'number') return null;
    const anyCritical = bkashCriticalKeys.some((k) => (k === 'transactedAmount' ? v.transactedAmount !== 0 : nonBlank(v[k])));
    if (!anyCritical) return null;
    const record = v as unknown as BkashRecord;
    if (record.trxType !== undefined) record.transactionDirection = bkashDirectionFromType(String(record.trxType));
    return record;
  }, rowNumbers);
  return { records, headers: choice.headers };
}

export async function parseNagadExcelFile(file: File, onProgress?: ReadProgress): Promise<StatementParseResult<NagadRecord>> {
  const sheet = await parseExcelFileWithProgress(file, onProgress);
  return nagadFromRows(file.name, sheet.fullSheet, sheet.rowNumbers);
}

export async function parseBkashExcelFile(file: File, onProgress?: ReadProgress): Promise<StatementParseResult<BkashRecord>> {
  const sheet = await parseExcelFileWithProgress(file, onProgress);
  return bkashFromRows(file.name, sheet.fullSheet, sheet.rowNumbers);
}

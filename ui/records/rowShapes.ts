// Shape tests on the cells of sheet rows, for parsers that read a sheet
// without a header row by position and for the checks that tell one record
// source from another. A shape decides only when most sampled rows have it.
import { parseDate } from '../base/dateUtils';
import { cellToText } from './readSpreadsheet';

/** How many non-blank rows a shape test samples. */
export const SHAPE_SAMPLE_ROWS = 60;

export function rowTexts(row: ArrayLike<unknown>): string[] {
  const out: string[] = [];
  for (let j = 0; j < row.length; j++) out.push(cellToText(row[j]).trim());
  return out;
}

export function isBlankRow(row: ArrayLike<unknown>): boolean {
  for (let j = 0; j < row.length; j++) if (cellToText(row[j]).trim() !== '') return false;
  return true;
}

export function nonBlankRows(rows: readonly ArrayLike<unknown>[], limit = SHAPE_SAMPLE_ROWS): ArrayLike<unknown>[] {
  const out: ArrayLike<unknown>[] = [];
  for (const row of rows) {
    if (out.length >= limit) break;
    if (!isBlankRow(row)) out.push(row);
  }
  return out;
}

/** Whether more than half of the sampled non-blank rows pass the test. */
export function mostRowsHave(rows: readonly ArrayLike<unknown>[], test: (row: ArrayLike<unknown>) => boolean): boolean {
  const sample = nonBlankRows(rows);
  if (sample.length === 0) return false;
  return sample.filter(test).length * 2 > sample.length;
}

const COMPACT_TIME = /^\d{14}$/;
const PARTY_NUMBER = /^(\+?880|0)?1[3-9]\d{8}$/;
const AMOUNT = /^[+-]?\d[\d,]*(\.\d+)?$/;

/** A date cell, or a text the shared date parser reads (a bare number only as a 14-digit date-time). */
export function isReadableTimeCell(value: unknown): boolean {
  if (value instanceof Date) return !Number.isNaN(value.getTime());
  if (typeof value === 'number') return COMPACT_TIME.test(String(value)) && parseDate(String(value)) !== null;
  const text = cellToText(value).trim();
  if (text === '') return false;
  if (/^\d+(\.\d+)?$/.test(text)) return COMPACT_TIME.test(text) && parseDate(text) !== null;
  return parseDate(text) !== null;
}

/** A Bangladeshi mobile number as operators write it (01..., 8801..., +8801...). */
export function isPartyNumberText(text: string): boolean {
  return PARTY_NUMBER.test(text.replace(/[\s-]/g, ''));
}

/** A money amount: a number cell, or digits with thousands commas and an optional "৳" or "Tk". */
export function isAmountCell(value: unknown): boolean {
  if (typeof value === 'number') return Number.isFinite(value);
  const text = cellToText(value).replace(/৳|tk\.?/gi, '').trim();
  return AMOUNT.test(text);
}

// The decimal separator of an amount column, decided once per file and
// column: statements typed or exported in a locale with decimal commas
// write "1.500,50" and "37,00", which read with the point as the decimal
// separator become 1.5005 and 3700. No React here.
import { cellToText } from './readSpreadsheet';

/** A money amount's text without its currency mark and blanks ("৳ 1.500,50" gives "1.500,50"). */
export function bareAmount(text: string): string {
  return text.replace(/৳|bdt|tk\.?/gi, '').replace(/[\s\u00a0]+/g, '');
}

// Fits either reading: digits, optional grouping, optional decimals.
const COMMA_DECIMAL = /^[+-]?(?:\d{1,3}(?:\.\d{3})+|\d+)(?:,\d+)?$/;
const POINT_DECIMAL = /^[+-]?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?$/;

/**
 * Whether every amount text fits the comma-decimal form ("1.234,56",
 * "12,50", "500") and at least one fits only it: "1,500" alone or "2.5"
 * keep the point as the decimal separator.
 */
export function usesDecimalComma(texts: Iterable<string>): boolean {
  let decisive = false;
  for (const raw of texts) {
    const t = bareAmount(raw);
    // Blanks, "n/a" and dashes say nothing about the separator.
    if (!/\d/.test(t)) continue;
    if (!COMMA_DECIMAL.test(t)) return false;
    if (!POINT_DECIMAL.test(t)) decisive = true;
  }
  return decisive;
}

/** A comma-decimal amount text in point-decimal form ("1.500,50" gives "1500.50"); other texts unchanged. */
export function pointDecimal(text: string): string {
  const t = bareAmount(text);
  if (!COMMA_DECIMAL.test(t)) return text;
  return t.replace(/\./g, '').replace(',', '.');
}

/**
 * The rows with the amount texts of each comma-decimal column (from `start`
 * on) rewritten with a decimal point, so every amount reader reads them
 * whole. Number cells stay as they are; rows are copied, never changed.
 */
export function withPointDecimals<Row extends ArrayLike<unknown>>(rows: readonly Row[], start: number, columns: readonly number[]): Row[] {
  const commaColumns = [...new Set(columns)].filter((j) => {
    const texts: string[] = [];
    for (let r = start; r < rows.length; r++) {
      const cell = rows[r][j];
      if (typeof cell === 'string') texts.push(cellToText(cell));
    }
    return usesDecimalComma(texts);
  });
  if (commaColumns.length === 0) return rows as Row[];
  const out = rows.slice();
  for (let r = start; r < out.length; r++) {
    const copy = Array.from(out[r]) as unknown[];
    for (const j of commaColumns) if (typeof copy[j] === 'string') copy[j] = pointDecimal(copy[j] as string);
    out[r] = copy as unknown as Row;
  }
  return out;
}

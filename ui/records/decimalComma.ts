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
  const watch = new DecimalCommaWatch();
  for (const raw of texts) if (!watch.add(raw)) return false;
  return watch.verdict();
}

/**
 * `usesDecimalComma` over texts handed on one at a time, for a column read
 * as its rows arrive: the verdict on the texts so far.
 */
export class DecimalCommaWatch {
  private fits = true;
  private decisive = false;

  /** Takes the next text; false once a text rules the comma out (no later text can bring it back). */
  add(raw: string): boolean {
    if (!this.fits) return false;
    const t = bareAmount(raw);
    // Blanks, "n/a" and dashes say nothing about the separator.
    if (!/\d/.test(t)) return true;
    if (!COMMA_DECIMAL.test(t)) return (this.fits = false);
    if (!POINT_DECIMAL.test(t)) this.decisive = true;
    return true;
  }

  verdict(): boolean {
    return this.fits && this.decisive;
  }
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
  const commaColumns = commaDecimalColumns(rows, start, columns);
  if (commaColumns.length === 0) return rows as Row[];
  const out = rows.slice();
  for (let r = start; r < out.length; r++) out[r] = rowWithPointDecimals(out[r], commaColumns);
  return out;
}

/** The columns of `columns` whose amount texts (from `start` on) use the decimal comma. */
export function commaDecimalColumns(rows: readonly ArrayLike<unknown>[], start: number, columns: readonly number[]): number[] {
  return [...new Set(columns)].filter((j) => {
    const texts: string[] = [];
    for (let r = start; r < rows.length; r++) {
      const cell = rows[r][j];
      if (typeof cell === 'string') texts.push(cellToText(cell));
    }
    return usesDecimalComma(texts);
  });
}

/** One row with the amount texts of `commaColumns` in point-decimal form (a copy). */
export function rowWithPointDecimals<Row extends ArrayLike<unknown>>(row: Row, commaColumns: readonly number[]): Row {
  const copy = Array.from(row) as unknown[];
  for (const j of commaColumns) if (typeof copy[j] === 'string') copy[j] = pointDecimal(copy[j] as string);
  return copy as unknown as Row;
}

// How the columns of a sheet land on one record when several columns map to
// the same field: a later column overwrites, except that an empty value never
// empties a filled field and a column named only by a fuzzy (containment)
// match never replaces a value an exact match gave in the same row. Every
// sheet import (CDR, IPDR, LAC/cell, SMS, VoIP, tower lists, statements)
// fills its records through this one rule.
import { IMPORTED_ROW_KEYS } from './uploadedDataFile';

export interface HeaderMatch<F extends string> {
  field: F;
  /** False when only a containment step named the field. */
  exact: boolean;
}

export interface ColumnPlan<F extends string> {
  /** Column position in the row. */
  index: number;
  field: F;
  exact: boolean;
  /** Plan positions of earlier exact columns of the same field: while one of them gave a value, a fuzzy column yields. */
  yieldsTo: number[];
  /** Whether another column fills the same field (only then do the overwrite rules need the row's other values). */
  shared: boolean;
}

/** The mapped columns of a header row, in column order. */
export function planColumns<F extends string>(matches: ReadonlyArray<HeaderMatch<F> | null>): ColumnPlan<F>[] {
  const plans: ColumnPlan<F>[] = [];
  matches.forEach((m, index) => {
    if (!m) return;
    const yieldsTo: number[] = [];
    if (!m.exact) plans.forEach((p, k) => p.exact && p.field === m.field && yieldsTo.push(k));
    plans.push({ index, field: m.field, exact: m.exact, yieldsTo, shared: false });
  });
  for (const p of plans) p.shared = plans.some((q) => q !== p && q.field === p.field);
  return plans;
}

/**
 * Keys a column may not take as they stand: the imported-row keys, set after
 * the columns, and names that reach into Object.prototype (a column
 * "__proto__" would otherwise vanish).
 */
export function isReservedKey(key: string): boolean {
  return (IMPORTED_ROW_KEYS as readonly string[]).includes(key) || key in Object.prototype;
}

const neverEmpty = (): boolean => false;

// Values of the current row by plan position (shared fields only), reused
// from row to row; a fuzzy column only looks back at positions already
// written for its row.
const rowValues: unknown[] = [];

/**
 * Fills `target` from one row and tells whether any column gave a non-empty
 * value. `read` turns a cell into the field's value, or undefined for "no
 * value" (the field stays as it is). A value `isEmpty` calls empty may fill
 * an unfilled field but never replaces a filled one.
 */
export function fillFromRow<F extends string, V>(
  target: Partial<Record<F, V>>,
  row: ArrayLike<unknown>,
  plans: ReadonlyArray<ColumnPlan<F>>,
  read: (cell: unknown, field: F) => V | undefined,
  isEmpty: (value: V) => boolean = neverEmpty,
): boolean {
  let any = false;
  for (let k = 0; k < plans.length; k++) {
    const p = plans[k];
    const value = read(row[p.index], p.field);
    if (p.shared) rowValues[k] = value;
    if (value === undefined) continue;
    const empty = isEmpty(value);
    // A field only this column fills needs the look at its current value only for an empty value.
    if (p.shared || empty) {
      const current = target[p.field];
      if (current !== undefined && !isEmpty(current as V)) {
        if (empty) continue;
        if (p.yieldsTo.some((i) => rowValues[i] !== undefined && !isEmpty(rowValues[i] as V))) continue;
      }
    }
    target[p.field] = value;
    if (!empty) any = true;
  }
  return any;
}

/**
 * Fills `target` from one row. `read` turns a cell into the field's value, or
 * undefined for an empty cell (which then leaves the field as it is).
 */
export function applyColumns<F extends string, V>(
  row: ArrayLike<unknown>,
  plans: ReadonlyArray<ColumnPlan<F>>,
  read: (cell: unknown, field: F) => V | undefined,
  target: Partial<Record<F, V>>,
): void {
  fillFromRow(target, row, plans, read);
}

/** The longest decimal number at the start of a text ("2.5 min" is 2.5); NaN when there is none. */
export function leadingNumber(text: string): number {
  const m = /^\s*[-+]?(?:\d+(?:\.\d*)?|\.\d+)/.exec(text);
  return m ? Number(m[0]) : NaN;
}

// How the columns of a sheet land on one record when several columns map to
// the same field: a later column overwrites, except that an empty cell never
// empties a filled field and a column named only by a fuzzy (containment)
// match never replaces a value an exact match gave in the same row.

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
}

/** The mapped columns of a header row, in column order. */
export function planColumns<F extends string>(matches: ReadonlyArray<HeaderMatch<F> | null>): ColumnPlan<F>[] {
  const plans: ColumnPlan<F>[] = [];
  matches.forEach((m, index) => {
    if (m) plans.push({ index, field: m.field, exact: m.exact });
  });
  return plans;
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
  let exactFilled: Set<F> | null = null;
  for (let k = 0; k < plans.length; k++) {
    const p = plans[k];
    const value = read(row[p.index], p.field);
    if (value === undefined) continue;
    if (!p.exact && exactFilled?.has(p.field)) continue;
    target[p.field] = value;
    if (p.exact) (exactFilled ??= new Set<F>()).add(p.field);
  }
}

/** The longest decimal number at the start of a text ("2.5 min" is 2.5); NaN when there is none. */
export function leadingNumber(text: string): number {
  const m = /^\s*[-+]?(?:\d+(?:\.\d*)?|\.\d+)/.exec(text);
  return m ? Number(m[0]) : NaN;
}

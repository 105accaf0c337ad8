// The CDR data grid's sort as it was first written, at once with the
// engine's comparison sort: kept as the reference the sliced typed sort must
// match row for row (tests), and the whole-list block it replaced (bench).
import { rawValue, type GridColumn, type GridSort } from '../cdrGridModel';
import type { CdrRecord } from '../cdrRecord';

export function referenceGridSort(
  rows: readonly CdrRecord[],
  sort: GridSort,
  col: GridColumn | undefined,
  timeOf: (r: CdrRecord, i: number) => number,
): CdrRecord[] {
  const n = rows.length;
  const sign = sort.direction === 'asc' ? 1 : -1;
  const order = Array.from({ length: n }, (_, i) => i);
  if (sort.column === 'START_DTTIME' || sort.column === 'CALL_DURATION') {
    const keys = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const k = sort.column === 'START_DTTIME' ? timeOf(rows[i], i) : parseInt(String(rows[i].CALL_DURATION ?? ''), 10);
      keys[i] = Number.isNaN(k) ? 0 : k;
    }
    order.sort((a, b) => sign * (keys[a] - keys[b]));
  } else {
    const keys = new Array<string>(n);
    for (let i = 0; i < n; i++) {
      const v = col ? rawValue(rows[i], col) : (rows[i] as Record<string, unknown>)[sort.column];
      keys[i] = v === undefined || v === null ? '' : String(v).toLowerCase();
    }
    order.sort((a, b) => sign * (keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0));
  }
  return order.map((i) => rows[i]);
}

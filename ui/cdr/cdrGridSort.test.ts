// The data grid's sort in steps against the grid's first sort (the engine's
// comparison sort, kept as the reference), row for row, on generated lists:
// every column the grid shows (a field given by its canonical name or by
// another header, the source file, a header that names no field) and one it
// does not, both directions; repeated, case-different, Bengali, numeric,
// empty and missing values; times repeating, unreadable, negative and
// fractional; durations with spaces, signs and letters; lists under and over
// the sort's stretches.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { runSliced, runToEnd } from '../base/slicedWork';
import { gridColumns, sortRows, sortRowsSteps, SOURCE_FILE_COLUMN, type GridSort } from './cdrGridModel';
import type { CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { referenceGridSort } from './testing/gridSortReference';

const HEADERS = ['START_DTTIME', 'Caller', 'BPARTY', 'CALL_DURATION', 'USAGE_TYPE', 'Cell ID', 'IMEI', 'ADDRESS', 'DATA_KB', 'Remarks'];
const TEXTS: unknown[] = ['', '', 'a', 'A', 'b', 'B', 'ঢাকা', 'চট্টগ্রাম', '8801712345678', '01712345678', 'N/A', ' x', 'x', 'Zed', 'zed', '😀', 'é', 'e\u0301', 0, 5, -1, 1.5, null, undefined];
const DURATIONS: unknown[] = ['120', '60', ' 60', 'x', '', '007', '-5', '1e3', '3.9', 7, 0, null, undefined];
const TIMES = [NaN, 0, -0, -1000, 1_772_900_000_000.5, Infinity, -Infinity];

function world(seed: number, n: number) {
  const r = seededRandom(seed * 7_717);
  const pick = <T,>(pool: readonly T[]) => pool[Math.floor(r() * pool.length)];
  // A few values over many rows, or nearly every row its own.
  const spread = r() < 0.5 ? 30 : n * 4;
  const text = () => (r() < 0.6 ? `${pick(['৮৮০', 'A', 'a', '0', ''])}${Math.floor(r() * spread)}` : pick(TEXTS));
  const files: CdrFile[] = [
    { id: 'f1', name: 'one.xlsx', sourceName: 'One', headers: HEADERS, records: [] },
    { id: 'f2', name: 'Two.xlsx', sourceName: 'Two', headers: ['APARTY', 'CISTARTA', 'Remarks'], records: [] },
  ];
  const rows: CdrRecord[] = [];
  const times = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const f = r() < 0.7 ? files[0] : files[1];
    const fields: Record<string, unknown> = {
      id: `r${i}`, sourceFileId: f.id, fileName: r() < 0.9 ? f.name : pick(['', 'ONE.xlsx']), rowIndex: i + 2,
      START_DTTIME: '', APARTY: text(), BPARTY: text(), CALL_DURATION: r() < 0.7 ? String(Math.floor(r() * 200)) : pick(DURATIONS),
      USAGE_TYPE: pick(['MOC', 'MTC', 'SMSMO', 'moc', '', undefined]), CISTARTA: r() < 0.5 ? '' : text(), IMEI: text(), ADDRESS: text(),
    };
    // Values held under a header the grid folds into a canonical column.
    if (r() < 0.3) fields.Caller = text();
    if (r() < 0.3) fields['Cell ID'] = text();
    if (r() < 0.4) fields.DATA_KB = r() < 0.5 ? Math.floor(r() * 50) : text();
    if (r() < 0.4) fields.Remarks = text();
    if (r() < 0.3) fields.UNLISTED = text();
    rows.push(fields as unknown as CdrRecord);
    times[i] = r() < 0.8 ? 1_772_900_000_000 + Math.floor(r() * (r() < 0.5 ? 60 : 7200)) * 1000 : pick(TIMES);
  }
  return { rows, files, timeOf: (_: CdrRecord, i: number) => times[i] };
}

const ids = (rows: readonly CdrRecord[]) => rows.map((x) => x.id);

describe('the data grid sort in steps', () => {
  it.each([
    [1, 0], [2, 1], [3, 2], [4, 17], [5, 400], [6, 1500], [7, 3000], [8, 3000], [9, 40_000], [10, 40_000],
  ])('seed %i, %i rows: every column, both ways, as the reference orders them', (seed, n) => {
    const { rows, files, timeOf } = world(seed, n);
    const columns = gridColumns(files, true);
    expect(columns.map((c) => c.name)).toEqual(expect.arrayContaining(['APARTY', 'CISTARTA', 'Remarks', SOURCE_FILE_COLUMN]));
    for (const column of [...columns.map((c) => c.name), 'UNLISTED']) {
      const col = columns.find((c) => c.name === column);
      for (const direction of ['asc', 'desc'] as const) {
        const sort: GridSort = { column, direction };
        expect(ids(sortRows(rows, sort, col, (i) => timeOf(rows[i], i))), `${column} ${direction}`).toEqual(ids(referenceGridSort(rows, sort, col, timeOf)));
      }
    }
  });

  it('in slices gives the order at once, with progress rising to the end', async () => {
    const { rows, files, timeOf } = world(11, 40_000);
    const columns = gridColumns(files, true);
    for (const column of ['START_DTTIME', 'APARTY']) {
      const sort: GridSort = { column, direction: 'desc' };
      const col = columns.find((c) => c.name === column);
      const shares: number[] = [];
      const sliced = await runSliced(sortRowsSteps(rows, sort, col, (i) => timeOf(rows[i], i)), { budgetMs: 1, onProgress: (f) => shares.push(f) });
      expect(ids(sliced)).toEqual(ids(runToEnd(sortRowsSteps(rows, sort, col, (i) => timeOf(rows[i], i)))));
      expect(shares.length).toBeGreaterThan(1);
      expect(shares).toEqual([...shares].sort((a, b) => a - b));
      expect(Math.max(...shares)).toBeLessThanOrEqual(1);
    }
  });
});


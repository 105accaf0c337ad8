// A file's columns give back every record put in them: generated records of
// random keys in random orders (a field left out, a field filled late),
// values of every kind a source may give (texts, numbers, -0 beside 0, NaN,
// ISO times and texts that only look like one, and values a column cannot
// hold: a text in a number field, a number or a flag in a text field), key for key and in the same key order; and the
// reading under a header row keeps -0 and 0 apart.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { belowHeaderColumns } from './sheetColumns';
import { RowColumnsFill } from './rowColumnsFill';
import { belowHeaderReading } from './sheetRecords';
import { fieldReader, instantText, instantTextHolds, rowRecords, rowRecord } from './rowColumns';
import { planColumns } from './sheetHeaders';

function generated(seed: number, n: number): Record<string, unknown>[] {
  const r = seededRandom(seed);
  const keys = ['a', 'b', 'c', 'd', 'e', 'f'];
  // ISO times (kept as instants when a field starts with one) and texts that only look like one.
  const times = ['2024-03-05T10:00:00.000Z', '2024-02-29T23:59:59.999Z', '1999-12-31T00:00:00.000Z', '2023-02-29T00:00:00.000Z',
    '0999-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000z', '2024-01-01T24:00:00.000Z', '2024-01-01 00:00:00', '0050-01-01T00:00:00.000Z'];
  const values: unknown[] = ['x', 'y', '', 'ঢাকা', 0, -0, 1.5, NaN, 7, true, false, null, 'x ', ...times, ...times.slice(0, 3)];
  const out: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    const order = r() < 0.7 ? keys : [...keys].sort(() => r() - 0.5);
    const rec: Record<string, unknown> = {};
    for (const k of order) if (r() < 0.8) rec[k] = values[Math.floor(r() * values.length)];
    out.push(rec);
  }
  return out;
}

describe('columns filled from records', () => {
  it.each([1, 2, 3, 4, 5])('seed %i: every record back, keys in their order, values as given', (seed) => {
    const records = generated(seed, 3000);
    const columns = new RowColumnsFill('f.xlsx', { fields: seed % 2 === 0 ? ['c', 'a'] : [], instants: true });
    records.forEach((rec, i) => columns.add(rec, i + 2));
    const values = columns.rowValues();
    const list = rowRecords<Record<string, unknown>>(values);
    records.forEach((rec, i) => {
      const want = { ...rec, id: `f.xlsx-${i + 2}`, sourceFileId: 'f.xlsx', fileName: 'f.xlsx', rowIndex: i + 2 };
      const got = list[i];
      expect(Object.keys(got)).toEqual(Object.keys(want));
      expect(got).toStrictEqual(want);
      expect(rowRecord(values, i)).toStrictEqual(want);
    });
    // A field read from the columns, no record made, is the record's.
    for (const key of ['a', 'b', 'c', 'd', 'e', 'f']) {
      const read = fieldReader(list, key)!;
      records.forEach((rec, i) => expect(read(i)).toStrictEqual(rec[key]));
    }
    // The orders kept are few, however the rows leave keys out.
    expect(values.orders!.length).toBeLessThan(800);
  });
});

describe('a time column whose first rows are blank', () => {
  it('keeps its times as instants from its first time on, the blanks as they were', () => {
    const records = ['', '', '2024-03-05T10:00:00.000Z', '', '2024-03-05T10:00:01.000Z', 'garbled', '']
      .map((t, i) => ({ t, n: String(i) }));
    const columns = new RowColumnsFill('f', { fields: ['t', 'n'], instants: true });
    records.forEach((rec, i) => columns.add(rec, i + 1));
    const values = columns.rowValues();
    expect(values.instants?.[0]).toBe(true);
    const list = rowRecords<Record<string, unknown>>(values);
    records.forEach((rec, i) => expect(list[i]).toStrictEqual({ ...rec, id: `f-${i + 1}`, sourceFileId: 'f', fileName: 'f', rowIndex: i + 1 }));
  });
});

describe('the columnar reading under a header row', () => {
  it('keeps -0 apart from 0, however the cells come', () => {
    const cells = [0, -0, -0, 0, 0, -0, 5, -0];
    const rows = [['n', 't'], ...cells.map((c) => [c, 'x'])];
    const plan = {
      headerRow: 0, plan: planColumns([{ key: 'n', fuzzy: false }, { key: 't', fuzzy: false }]), splits: [], open: false,
      convert: (cell: unknown) => cell, keep: (_r: Record<string, unknown>, filled: boolean) => filled,
    };
    const objects = belowHeaderReading<object>({ name: 'f' }, ['n', 't'], plan);
    const columns = belowHeaderColumns<object>({ name: 'f' }, ['n', 't'], plan);
    const numbers = rows.map((_, i) => i + 1);
    objects.take(rows, numbers);
    columns.take(rows, numbers);
    expect([...columns.records]).toStrictEqual(objects.records);
    expect(columns.records.map((r) => Object.is((r as { n: number }).n, -0))).toEqual(cells.map((c) => Object.is(c, -0)));
  });
});

describe('a search over instants', () => {
  it.each([1, 2, 3])('seed %i: holds a term exactly where the ISO text does', (seed) => {
    const r = seededRandom(seed);
    const instants = Array.from({ length: 400 }, () => Date.UTC(1990 + Math.floor(r() * 40), 0, 1) + Math.floor(r() * 366 * 86_400_000));
    const terms = ['t', 'z', '2024', '-0', ':3', '.000z', '0t1', '12:', '5-1', 'x', '', '9.9', 't00:', '-12-31t'];
    for (let k = 0; k < 40; k++) {
      const text = instantText(instants[Math.floor(r() * instants.length)]).toLowerCase();
      const at = Math.floor(r() * text.length);
      terms.push(text.slice(at, at + 1 + Math.floor(r() * 8)));
    }
    for (const term of terms) {
      const holds = instantTextHolds(term);
      for (const ms of instants) expect(holds(ms)).toBe(instantText(ms).toLowerCase().includes(term));
    }
  });
});

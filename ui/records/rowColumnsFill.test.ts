// Columns filled from rows' values make each row's record again key for key:
// on generated rows whose keys come in any order and any subset, whose
// values are texts, numbers (-0 and NaN among them) or what a column cannot
// hold (undefined, null, a flag, a text where the field held numbers), one
// field's texts hardly repeating (kept by row). The
// lists joined from files and picked from them read the same objects.
import { describe, expect, it } from 'vitest';
import { RowColumnsFill, withFileIds } from './rowColumnsFill';
import { fieldMeasure, fieldReader, fieldTest, fileRowsOf, joinRowLists, pickRows, recordFieldOf, uniqueRowValues } from './rowColumns';
import { uniqueFieldValues } from './fileStoreState';
import { randomFrom } from '../base/testing/randomFrom';

const KEYS = ['amount', 'name', 'when', '7', 'note', 'kind', 'balance', 'txn'];
const TEXTS = ['', 'Cash In', 'ক্যাশ', 'ref 1', 'Cash In', '  x  '];
const ODD = [undefined, null, true, Number.NaN, 'n/a'];

/** A row's values: some keys in some order, each a text, a number or an odd value. */
function rowValues(rng: ReturnType<typeof randomFrom>): Record<string, unknown> {
  const keys = KEYS.filter(() => rng.chance(0.7)).sort(() => rng.int(3) - 1);
  const out: Record<string, unknown> = {};
  for (const k of keys) {
    const numeric = k === 'amount' || k === 'balance';
    if (rng.chance(k === 'txn' ? 0.005 : 0.08)) out[k] = rng.pick(ODD);
    else if (numeric) out[k] = rng.chance(0.05) ? -0 : rng.int(1_000_000) / 100;
    // Texts that hardly repeat (kept by row once seen so).
    else if (k === 'txn') out[k] = rng.chance(0.005) ? 'T1' : `T${rng.int(1e9)}`;
    else out[k] = rng.chance(0.05) ? rng.int(50) : rng.pick(TEXTS);
  }
  return out;
}

/** The record a reading makes whole: its values, then its names. */
const wholeRecord = (values: Record<string, unknown>, file: string, row: number, idFirst: boolean) => {
  const names = { id: `${file}-${row}`, sourceFileId: file, fileName: file, rowIndex: row };
  return idFirst ? { ...names, ...values } : { ...values, ...names };
};

function filled(seed: number, n: number, file: string, idFirst: boolean) {
  const rng = randomFrom(seed);
  const fill = new RowColumnsFill(file, { idFirst });
  const want: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    const v = rowValues(rng);
    const row = 2 + i * 2;
    fill.add(v, row);
    want.push(wholeRecord(v, file, row, idFirst));
  }
  return { list: fill.records<Record<string, unknown>>(), want };
}

describe('columns filled from rows', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8].map((seed) => [seed, seed % 2 === 0] as const))('seed %i (names first: %s): every record as the reading made it', (seed, idFirst) => {
    const { list, want } = filled(seed, 8000, 'f.xlsx', idFirst);
    expect(list.length).toBe(want.length);
    expect(fileRowsOf(list)!.plain?.some((p) => p !== null), 'a field kept by row').toBe(true);
    for (let i = 0; i < want.length; i++) {
      expect(list[i]).toStrictEqual(want[i]);
      expect(Object.keys(list[i])).toEqual(Object.keys(want[i]));
      for (const k of Object.keys(want[i])) expect(Object.is(list[i][k], want[i][k]), `${i} ${k}`).toBe(true);
    }
    expect(JSON.stringify(list)).toBe(JSON.stringify(want));
    for (const k of [...KEYS, 'fileName', 'rowIndex', 'missing']) expect(uniqueFieldValues(list, k), k).toEqual(uniqueFieldValues(want, k));
    // A field tested or measured by row, texts kept by row among them, as each record's value is.
    const rows = fileRowsOf(list)!;
    const ends7 = (v: unknown) => typeof v === 'string' && v.endsWith('7');
    const size = (v: unknown) => (typeof v === 'string' ? v.length : -1);
    for (const k of KEYS) {
      const test = fieldTest(rows, k, ends7);
      const measure = fieldMeasure(rows, k, size);
      expect(want.map((_, i) => test(i)), k).toEqual(want.map((w) => ends7(w[k])));
      expect(want.map((_, i) => measure(i)), k).toEqual(want.map((w) => size(w[k])));
    }
  });

  it('names the rows anew with random UUIDs and the file\'s id, the same id each time a row is read', () => {
    const { list } = filled(9, 50, 'f.xlsx', true);
    let calls = 0;
    const named = withFileIds(list, 'F', (b) => { calls++; b.fill(7); })!;
    expect(calls).toBe(1);
    expect(named[3].id).toBe('07070707-0707-4707-8707-070707070707');
    // An index-like key ("7") comes first in any object.
    expect(Object.keys(named[3]).filter((k) => k !== '7').slice(0, 4)).toEqual(['id', 'sourceFileId', 'fileName', 'rowIndex']);
    expect(named.every((r) => r.sourceFileId === 'F')).toBe(true);
    expect(named[5]).toBe(named[5]);
  });

  it('joined and picked lists read the files\' objects and fields by place', () => {
    // Long enough for a field's texts to be kept by row.
    const a = filled(10, 7000, 'a.xlsx', false);
    const b = filled(11, 300, 'b.xlsx', false);
    const joined = joinRowLists([a.list, b.list])!;
    const want = [...a.want, ...b.want];
    expect(joined.length).toBe(7300);
    expect(joined[7050]).toBe(b.list[50]);
    const rng = randomFrom(12);
    const places = Array.from({ length: 400 }, () => rng.int(7300));
    const picked = pickRows(joined, places);
    const twice = pickRows(picked, [5, 0, 199]);
    expect(twice.map((r) => r)).toEqual([places[5], places[0], places[199]].map((p) => want[p]));
    expect(twice[1]).toBe(joined[places[0]]);
    for (const k of [...KEYS, 'fileName', 'missing']) {
      const read = recordFieldOf(picked, k);
      expect(places.map((_, i) => read(i)), k).toEqual(places.map((p) => want[p][k]));
      expect(uniqueRowValues([picked], k), k).toEqual(uniqueFieldValues(places.map((p) => want[p]), k));
    }
    // A list of plain records has no columns to read.
    expect(fieldReader(want, 'name')).toBeNull();
    expect(joinRowLists([a.list, want])).toBeNull();
    expect(pickRows(want, [3, 1])).toEqual([want[3], want[1]]);
  });
});

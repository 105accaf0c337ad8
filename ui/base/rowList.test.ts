import { describe, expect, it } from 'vitest';
import { isRowList, listOver, markRowsOver, RowObjects, rowList, rowsForFields } from './rowList';
import { seededRandom } from './seededRandom';

interface Row {
  row: number;
  name: string;
  even: boolean;
}

const makeRow = (row: number): Row => ({ row, name: `r${row % 7}`, even: row % 2 === 0 });

// Every way the views read a record list, each applied to the lazy list and to the same plain array.
const reads: [string, (list: readonly Row[]) => unknown][] = [
  ['length and indexing', (l) => [l.length, l[0], l[l.length - 1], l[l.length], l[-1 as number]]],
  ['spread and for-of', (l) => { const out: Row[] = []; for (const r of l) out.push(r); return [[...l], out]; }],
  ['entries, keys, values', (l) => [[...l.entries()], [...l.keys()], [...l.values()]]],
  ['map, filter, forEach', (l) => { const seen: number[] = []; l.forEach((r, i, a) => seen.push(r.row + i + a.length)); return [l.map((r, i) => r.row * i), l.filter((r) => r.even), seen]; }],
  ['some, every, find, findIndex', (l) => [l.some((r) => r.name === 'r3'), l.every((r) => r.row >= 0), l.find((r) => r.row % 5 === 4), l.findIndex((r) => r.name === 'r6'), l.findLast((r) => r.even), l.findLastIndex((r) => r.even)]],
  ['reduce with and without a start', (l) => [l.reduce((a, r) => a + r.row, 0), l.length ? l.reduce((a, r) => ({ ...a, row: a.row + r.row })) : null, l.reduceRight((a, r) => a + r.name, '')]],
  ['slice in every form', (l) => [l.slice(), l.slice(2), l.slice(-3), l.slice(1, -1), l.slice(5, 2), l.slice(-100, 100), l.slice(undefined, 3)]],
  ['search', (l) => [l.indexOf(l[3]), l.lastIndexOf(l[2]), l.includes(l[1]), l.at(-1), l.at(0)]],
  ['joins and copies', (l) => [l.map((r) => r.name).join(','), l.concat(l.slice(0, 2)), l.flatMap((r) => [r.row]), l.toSorted((a, b) => a.name.localeCompare(b.name) || a.row - b.row), Array.from(l), ([] as Row[]).concat(...[l as Row[]])]],
  ['JSON and keys', (l) => [JSON.stringify(l), Object.keys(l), Array.isArray(l), 1 in l, l.length in l, Object.prototype.toString.call(l)]],
];

describe('rowList', () => {
  it('reads as the plain array of the same rows, in every way a view reads one', () => {
    const random = seededRandom(61);
    for (let round = 0; round < 12; round++) {
      const size = Math.floor(random() * 40);
      const objects = new RowObjects(size, makeRow);
      // All rows in order, or a kept subset in its own order.
      const rows = round % 2 === 0 ? size : Int32Array.from({ length: Math.floor(random() * size) }, () => Math.floor(random() * size));
      const lazy = rowList(objects, rows);
      const plain = typeof rows === 'number' ? Array.from({ length: rows }, (_, i) => objects.at(i)) : Array.from(rows, (r) => objects.at(r));
      for (const [what, read] of reads) expect(read(lazy), `${what}, round ${round}`).toEqual(read(plain));
      expect(isRowList(lazy)).toBe(true);
      expect(isRowList(plain)).toBe(false);
    }
  });

  it('makes only the rows read, and gives the same object for a row while it is held', () => {
    let madeCount = 0;
    const objects = new RowObjects(100_000, (row) => { madeCount++; return makeRow(row); });
    const all = rowList(objects, 100_000);
    const kept = rowList(objects, Int32Array.of(99_999, 5, 5));
    expect(all.length).toBe(100_000);
    expect(madeCount).toBe(0);
    const first = all[5];
    expect(kept[1]).toBe(first);
    expect(kept[2]).toBe(first);
    expect(all.slice(0, 10)[5]).toBe(first);
    expect(kept[0]).toBe(all[99_999]);
    expect(madeCount).toBe(11);
  });

  it('takes over the objects held by another row set, for the rows picked and allowed only', () => {
    const from = new RowObjects(10, makeRow);
    const held = [from.at(2), from.at(5), from.at(9)];
    // Rows 0..2 here are rows 2, 5 and 9 there; row 1 is not allowed to take its object.
    const to = new RowObjects(3, (row) => makeRow([2, 5, 9][row]));
    to.takeOver(from, Int32Array.of(2, 5, 9), (row) => row !== 1);
    expect(to.at(0)).toBe(held[0]);
    expect(to.at(1)).not.toBe(held[1]);
    expect(to.at(1)).toEqual(held[1]);
    expect(to.at(2)).toBe(held[2]);
    // Row for row, and from a set that made nothing: nothing to take.
    const same = new RowObjects(10, makeRow);
    same.takeOver(from);
    expect(same.at(5)).toBe(held[1]);
    const none = new RowObjects(10, makeRow);
    none.takeOver(new RowObjects(10, makeRow));
    expect(none.at(5)).not.toBe(held[1]);
  });

  it('refuses writes and leaves the list as it was', () => {
    const list = listOver(3, (i) => ({ i })) as { i: number }[];
    const writes: [string, () => unknown][] = [
      ['index', () => { list[0] = { i: 9 }; }],
      ['push', () => list.push({ i: 3 })],
      ['sort', () => list.sort((a, b) => b.i - a.i)],
      ['length', () => { list.length = 0; }],
      ['delete', () => { delete list[1]; }],
    ];
    for (const [what, write] of writes) expect(write, what).toThrow(TypeError);
    expect(list.map((r) => r.i)).toEqual([0, 1, 2]);
  });

  it('reads beneath a list only for passes that read none of the fields it fills', () => {
    const under = Array.from({ length: 4 }, (_, row) => ({ row, name: `r${row}`, place: '' }));
    let madeCount = 0;
    const objects = new RowObjects(4, (row) => { madeCount++; return { ...under[row], place: 'filled' }; });
    const list = rowList(objects, 4);
    markRowsOver(list, (i) => under[i], new Set(['place']));
    const cases: [string, readonly string[], boolean][] = [
      ['no filled field', ['row', 'name'], true], ['a filled field', ['name', 'place'], false], ['nothing', [], true],
    ];
    for (const [what, fields, beneath] of cases) {
      madeCount = 0;
      const read = rowsForFields(list, fields);
      expect(read(2), what).toBe(beneath ? under[2] : list[2]);
      expect(read(2).place, what).toBe(beneath ? '' : 'filled');
      expect(madeCount, what).toBe(beneath ? 0 : 1);
    }
    // An unmarked list is read row by row.
    const plain = under.slice();
    expect(rowsForFields(plain, ['row'])(1)).toBe(plain[1]);
  });
});

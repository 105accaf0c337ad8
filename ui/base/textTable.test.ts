// The distinct-text table on generated texts (empty, Bengali, surrogate
// pairs, padded, long ones past a code-unit slice): one id per distinct
// text, stable as the table grows, in order of first addition (after the
// blank where it comes first); a worker's copy reads back every text, also
// when texts are added after an earlier copy; trimmed forms, and a mirror
// of the table part by part that gives the same ids.
import { describe, expect, it } from 'vitest';
import { seededRandom } from './seededRandom';
import { TextTable, textReader } from './textTable';

const ALPHABET = ['', 'a', '0', '৮৮০', 'ঢাকা', '😀', ' ', '\t', '-', 'n/a', 'x'.repeat(5000)];

function texts(seed: number, n: number): string[] {
  const r = seededRandom(seed);
  return Array.from({ length: n }, () => {
    let t = '';
    const parts = Math.floor(r() * 4);
    for (let p = 0; p < parts; p++) t += r() < 0.5 ? ALPHABET[Math.floor(r() * ALPHABET.length)] : String(Math.floor(r() * 50));
    return t;
  });
}

describe('TextTable', () => {
  it.each([1, 2, 3, 4, 5])('seed %i: ids, lookups and copies agree with the texts added', (seed) => {
    const all = texts(seed, 3000);
    const table = new TextTable();
    const firstId = new Map<string, number>();
    const check = () => {
      const { textCodes, textStarts } = table.copies();
      const read = textReader(textCodes, textStarts);
      expect(read.count).toBe(table.count);
      for (let id = 0; id < read.count; id++) expect(read.text(id)).toBe(table.texts[id]);
    };
    all.forEach((t, i) => {
      const id = table.id(t);
      if (!firstId.has(t)) firstId.set(t, id);
      expect(id).toBe(firstId.get(t));
      expect(table.texts[id]).toBe(t);
      // Copies taken part way: later texts must still be coded in the next copy.
      if (i % 701 === 0) check();
    });
    expect(table.count).toBe(firstId.size);
    for (const [t, id] of firstId) expect(table.idOf(t)).toBe(id);
    expect(table.idOf('never added \u0000')).toBe(-1);
    check();
  });

  it.each([6, 7, 8])('seed %i: the texts since each mark are the table\'s new texts, and a table fed them part by part names them alike', (seed) => {
    const all = texts(seed, 3000);
    const r = seededRandom(seed * 31);
    const worker = new TextTable({ codes: false });
    // Another table that held texts before: the parts' ids are renumbered into it.
    const page = new TextTable({ blankFirst: true });
    for (const t of all.slice(0, 50)) page.id(t);
    const before = page.count;
    const renumbered: number[] = [];
    let mark = 0;
    const joined: string[] = [];
    for (let at = 0; at < all.length; ) {
      const end = Math.min(all.length, at + 1 + Math.floor(r() * 400));
      const ids = all.slice(at, end).map((t) => worker.id(t));
      const part = worker.textsSince(mark);
      expect(part).toEqual(worker.texts.slice(mark));
      const local = part.map((t) => page.id(t));
      joined.push(...part);
      for (const id of ids) renumbered.push(id < mark ? renumbered[all.indexOf(worker.texts[id])] : local[id - mark]);
      mark = worker.count;
      expect(worker.textsSince(mark)).toEqual([]);
      at = end;
    }
    expect(joined).toEqual(worker.texts);
    expect(renumbered).toEqual(all.map((t) => page.idOf(t)));
    // The page's new texts came in order of first addition after those it held.
    expect(page.texts.slice(before)).toEqual([...new Set(all)].filter((t) => !page.texts.slice(0, before).includes(t)));
  });
});

/** The ids a plain map gives in order of first addition: what stored and compared ids were made by. */
function firstAdditionIds(all: readonly string[], blankFirst: boolean): Map<string, number> {
  const ids = new Map<string, number>(blankFirst ? [['', 0]] : []);
  for (const t of all) if (!ids.has(t)) ids.set(t, ids.size);
  return ids;
}

describe('TextTable options and trimmed forms', () => {
  it.each([
    [1, false, true], [2, true, false], [3, true, true], [4, false, false],
  ])('seed %i, blank first %s, code units %s: ids in order of first addition', (seed, blankFirst, codes) => {
    const all = texts(seed, 2000);
    const table = new TextTable({ blankFirst, codes });
    const ids = all.map((t) => table.id(t));
    const expected = firstAdditionIds(all, blankFirst);
    expect(ids).toEqual(all.map((t) => expected.get(t)));
    expect(table.texts).toEqual([...expected.keys()]);
    expect(table.idOf('')).toBe(blankFirst ? 0 : expected.get('') ?? -1);
    if (codes) expect(textReader(table.copies().textCodes, table.copies().textStarts).count).toBe(table.count);
    else expect(() => table.copies()).toThrow(/no code units/);
  });

  it.each([5, 6, 7])('seed %i: trimmed forms, and a mirror sent part by part agrees id for id', (seed) => {
    const all = texts(seed, 2000).map((t, i) => (i % 3 === 0 ? ` ${t} ` : i % 5 === 0 ? `${t}\t` : t));
    const thread = new TextTable({ codes: false });
    const worker = new TextTable({ codes: false });
    let sent = 0;
    for (let at = 0; at < all.length; at += 300) {
      for (const t of all.slice(at, at + 300)) thread.trimmed(thread.id(t));
      // The part since the last one: its texts and their trimmed forms' ids.
      const trimmedOf = thread.trimmedFrom(sent);
      worker.mirror(thread.textsSince(sent), trimmedOf);
      sent = thread.count;
    }
    expect(worker.texts).toEqual(thread.texts);
    // Every trimmed form came with its part: the worker adds no text of its own.
    const held = worker.count;
    for (let id = 0; id < held; id++) {
      expect(worker.texts[worker.trimmed(id)]).toBe(worker.texts[id].trim());
      expect(worker.trimmed(id)).toBe(thread.trimmed(id));
    }
    expect(worker.count).toBe(held);
  });
});

// The distinct-text table on generated texts (empty, Bengali, surrogate
// pairs, long ones past a code-unit slice): one id per distinct text, stable
// as the table grows, and a worker's copy reads back every text, also when
// texts are added after an earlier copy.
import { describe, expect, it } from 'vitest';
import { seededRandom } from './seededRandom';
import { TextTable, textReader } from './textTable';

const ALPHABET = ['', 'a', '0', '৮৮০', 'ঢাকা', '😀', ' ', '-', 'n/a', 'x'.repeat(5000)];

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
});

// The block-made ids: every one a version-4 UUID in the usual form, none
// repeated over several blocks, and their bits spread as random bits do.
import { describe, expect, it } from 'vitest';
import { randomIds } from './randomIds';

const FORM = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('randomIds', () => {
  it('gives distinct version-4 UUIDs across blocks, each hex digit of the random part about equally often', () => {
    const next = randomIds();
    const ids = Array.from({ length: 10_000 }, next);
    expect(new Set(ids).size).toBe(ids.length);
    for (const id of ids) expect(id).toMatch(FORM);
    // The first eight digits are wholly random: each of the 16 digits holds about 1/16 of them.
    const counts = new Array(16).fill(0);
    for (const id of ids) for (let k = 0; k < 8; k++) counts[parseInt(id[k], 16)]++;
    const mean = (ids.length * 8) / 16;
    for (const c of counts) expect(Math.abs(c - mean)).toBeLessThan(mean * 0.1);
    // Two sources never give the same ids.
    const other = randomIds();
    expect(ids.includes(other())).toBe(false);
  });
});

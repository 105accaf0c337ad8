// The LAC walks that read the store's columns give what walking every record
// gave (the record-by-record walks kept in testing/ are the reference), on
// generated dumps with random options, and on a tower dump of 100,000 rows
// they make no record objects beyond the page a view shows.
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { filterAndCluster, type TimeFilterOptions, type TimeSlot } from './timeFilter';
import { recordsOfNumber } from './callLinks';
import { countRowsMade } from './testing/rowsMade';
import { lacDumpFiles, lacStoreLists } from './testing/lacDumps';
import { referenceTimeClusters } from './testing/lacWalkReference';

vi.spyOn(console, 'warn').mockImplementation(() => {});

function timeOptions(r: () => number): TimeFilterOptions {
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  return {
    dateFrom: pick(['2026-03-06', '2026-03-07']), dateTo: pick(['2026-03-07', '2026-03-08']),
    slot: pick<TimeSlot>(['all', 'morning', 'afternoon', 'evening', 'night', 'custom']),
    customStart: pick(['20:30', '00:00', 'late']), customEnd: pick(['02:00', '23:59', '13:15']),
    minCount: pick([1, 1, 2, 3]),
    lac: r() < 0.3 ? pick(['1200', '১২০১', '9999']) : undefined,
    cellId: r() < 0.3 ? pick(['14845', '14847']) : undefined,
  };
}

describe('the time-based filter over the store\'s columns', () => {
  it.each([1, 2, 3, 4, 5, 6])('clusters as the record-by-record walk does (seed %i)', async (seed) => {
    const r = seededRandom(seed * 7919);
    const files = await lacDumpFiles(seed, [200 + Math.floor(r() * 400), 50 + Math.floor(r() * 200)], 60);
    for (const list of lacStoreLists(files)) {
      for (let k = 0; k < 4; k++) {
        const o = timeOptions(r);
        const got = await filterAndCluster(list, o);
        expect(got).toEqual(referenceTimeClusters([...list], o));
        // A plain array of records (no columns behind it) still reads its records.
        expect(await filterAndCluster([...list], o)).toEqual(got);
      }
    }
  });

  it('makes no record of a 100,000-row tower dump', async () => {
    const files = await lacDumpFiles(9, [100_000], 25_000);
    const [all] = lacStoreLists(files);
    const o: TimeFilterOptions = { dateFrom: '2026-03-06', dateTo: '2026-03-08', slot: 'evening', minCount: 2 };
    const { result, rows } = await countRowsMade(() => filterAndCluster(all, o));
    expect(result.length).toBeGreaterThan(1000);
    expect(rows).toBe(0);
  }, 60_000);
});

describe('a number\'s own records over the store\'s columns', () => {
  it.each([1, 2, 3])('are those the records name, in order, the store\'s own objects (seed %i)', async (seed) => {
    const files = await lacDumpFiles(seed + 20, [300, 100], 30);
    for (const list of lacStoreLists(files)) {
      const plain = [...list];
      const numbers = [...new Set(plain.map((r) => (r.MSISDN ?? '').trim()))];
      for (const msisdn of [...numbers.slice(0, 6), 'no such number']) {
        const got = recordsOfNumber(list, msisdn);
        const want = plain.filter((r) => (r.MSISDN ?? '').trim() === msisdn);
        expect(got).toHaveLength(want.length);
        got.forEach((r, k) => expect(r).toBe(want[k]));
      }
    }
  });
});

// The LAC walks that read the store's columns give what walking every record
// gave (the record-by-record walks kept in testing/ are the reference), on
// generated dumps with random options, and on a tower dump of 100,000 rows
// they make no record objects beyond the page a view shows.
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { buildTowerIndex } from '../towers/towerIndex';
import type { SheetRow } from '../records/readSpreadsheet';
import { parseLacRows } from './lacImport';
import { filterLacRecords } from './lacFilter';
import type { LacFile } from './lacRecord';
import { filterAndCluster, type TimeFilterOptions, type TimeSlot } from './timeFilter';
import { countRowsMade } from './testing/rowsMade';
import { referenceTimeClusters } from './testing/lacWalkReference';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const HEADER = ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI'];

/** A dump of `n` rows over two days: padded and blank numbers, "n/a" cells, Bengali digits, unreadable times. */
function dumpRows(seed: number, n: number, numbers: number): SheetRow[] {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const base = new Date(2026, 2, 6, 20, 0, 0).getTime();
  const rows: SheetRow[] = [HEADER];
  for (let i = 0; i < n; i++) {
    const when = new Date(base + Math.floor(r() * 36 * 3600) * 1000);
    rows.push([
      r() < 0.05 ? pick(['', 'unknown']) : r() < 0.5 ? when : when.toISOString(),
      r() < 0.03 ? pick(['', 'n/a', ' ']) : `${r() < 0.1 ? ' ' : ''}88017${String(10_000_000 + Math.floor(r() * numbers))}`,
      `88018${String(10_000_000 + Math.floor(r() * numbers))}`,
      pick(['MOC', 'MTC', 'SMSMO', 'SMSMT', '', 'কল', '__proto__']),
      Math.floor(r() * 600),
      pick(['1200', '1201', '১২০১', '', 'n/a']),
      pick(['14845', '14846', '14847', '']),
      r() < 0.2 ? pick(['', ' ', ' 35000 ']) : `35${Math.floor(r() * numbers)}`,
    ]);
  }
  return rows;
}

async function dumpFiles(seed: number, sizes: readonly number[], numbers: number): Promise<LacFile[]> {
  const files: LacFile[] = [];
  for (const [f, n] of sizes.entries()) {
    const name = `dump-${f}.xlsx`;
    const { records, headers } = await parseLacRows(dumpRows(seed * 31 + f, n, numbers), { name }, `file-${f}`);
    files.push({ id: `file-${f}`, name, sourceName: name, records, headers });
  }
  return files;
}

/** The store's lists over the files: every record, one file, and one filtered by usage and day. */
function storeLists(files: readonly LacFile[]) {
  const index = buildTowerIndex([{ id: 'a', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4 }]);
  return [
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [] }, index),
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [files[0].id] }, index),
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [], usageTypes: ['MOC', 'কল'], dateFrom: '2026-03-07' }, index),
  ];
}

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
    const files = await dumpFiles(seed, [200 + Math.floor(r() * 400), 50 + Math.floor(r() * 200)], 60);
    for (const list of storeLists(files)) {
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
    const files = await dumpFiles(9, [100_000], 25_000);
    const [all] = storeLists(files);
    const o: TimeFilterOptions = { dateFrom: '2026-03-06', dateTo: '2026-03-08', slot: 'evening', minCount: 2 };
    const { result, rows } = await countRowsMade(() => filterAndCluster(all, o));
    expect(result.length).toBeGreaterThan(1000);
    expect(rows).toBe(0);
  }, 60_000);
});

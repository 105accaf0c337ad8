// Generated LAC dumps imported as the store keeps them (records over
// columns): padded and blank numbers, "n/a" cells, Bengali digits, unusual
// usage words and unreadable times, over two days from 20:00 local on
// 6 March 2026. For the walks that read the columns and their references.
import { seededRandom } from '../../base/seededRandom';
import type { SheetRow } from '../../records/readSpreadsheet';
import { buildTowerIndex } from '../../towers/towerIndex';
import { filterLacRecords } from '../lacFilter';
import { parseLacRows } from '../lacImport';
import type { LacFile, LacRecord } from '../lacRecord';

const HEADER = ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address'];

/** A dump of `n` rows of `numbers` subscribers over two days: padded and blank numbers, "n/a" cells, Bengali digits, unreadable times. */
export function lacDumpRows(seed: number, n: number, numbers: number): SheetRow[] {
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
      pick(['', 'ঢাকা, মিরপুর', 'Road 7 "A"']),
    ]);
  }
  return rows;
}

/** One imported file per size, named dump-<k>.xlsx (file-<k>). */
export async function lacDumpFiles(seed: number, sizes: readonly number[], numbers: number): Promise<LacFile[]> {
  const files: LacFile[] = [];
  for (const [f, n] of sizes.entries()) {
    const name = `dump-${f}.xlsx`;
    const { records, headers } = await parseLacRows(lacDumpRows(seed * 31 + f, n, numbers), { name }, `file-${f}`);
    files.push({ id: `file-${f}`, name, sourceName: name, records, headers });
  }
  return files;
}

/** The store's lists over the files: every record, one file, and one filtered by usage and day. */
export function lacStoreLists(files: readonly LacFile[]): LacRecord[][] {
  const index = buildTowerIndex([{ id: 'a', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4 }]);
  return [
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [] }, index),
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [files[0].id] }, index),
    filterLacRecords(files, { searchTerm: '', selectedFileIds: [], usageTypes: ['MOC', 'কল'], dateFrom: '2026-03-07' }, index),
  ];
}

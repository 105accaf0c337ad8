// A generated case for passes over the store's placed lists: files whose
// records mostly lack what their towers give (so most rows are placed
// copies), the list the store makes of them, a filtered one, and the same
// records placed by copying as the reference.
import { buildTowerIndex, lookupTower, type TowerRecord } from '../../location';
import { seededRandom } from '../../base/seededRandom';
import { allEnrichedRecords, filterCdrRecords, freshCdrFilterState, type CdrFile } from '../cdrFilters';
import { CANONICAL_CDR_FIELDS, isValidCDRRecord, type CdrRecord } from '../cdrRecord';
import { importCdrStream } from '../cdrImport';
import { fieldReader } from '../towerEnrichment';
import { newWholeRecord } from '../wholeRecord';
import { batchesOf, itemStream } from '../../records/testing/sheetStreams';
import type { SheetRow } from '../../records/readSpreadsheet';
import { copyPlacedRecords } from './copyPlacement';

type Random = () => number;
const pick = <T,>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)];
const pad = (n: number) => String(n).padStart(2, '0');
const NUMBERS = ['8801711000001', '+8801711000002', '01711000003', '1711000004', '8801811000005', ''];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', ''];

/** The towers of the case of `seed`, drawn first from its random numbers. */
function placedTowers(seed: number, random: Random = seededRandom(seed)) {
  const towers: TowerRecord[] = Array.from({ length: 6 }, (_, t) => ({
    id: `t${t}`, lac: String(100 + t), ci: String(10 + t), latitude: t === 0 ? 0 : 22 + random(), longitude: 90 + random(),
    ...(t % 3 === 2 ? {} : { address: `Road ${t}` }),
  }) as TowerRecord);
  const index = buildTowerIndex(towers);
  return { towers, count: towers.length, lookup: (lac: unknown, ci: unknown) => lookupTower(index, lac, ci) };
}

/** The case of `seed`: two or three files of `perFile` records. */
export function placedCase(seed: number, perFile: number) {
  const random = seededRandom(seed);
  const { towers, lookup } = placedTowers(seed, random);
  const files: CdrFile[] = Array.from({ length: 2 + Math.floor(random() * 2) }, (_, f) => {
    const id = `f${f}`;
    const records = Array.from({ length: perFile }, (_, i) => {
      const t = pick(random, towers);
      return {
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: random() < 0.03 ? 'N/A' : `2026-03-${pad(1 + Math.floor(random() * 28))} ${pad(Math.floor(random() * 24))}:${pad(Math.floor(random() * 60))}:00`,
        PROVIDER_NAME: 'GP', APARTY: pick(random, NUMBERS), BPARTY: pick(random, NUMBERS), CALL_DURATION: random() < 0.05 ? 'x' : String(Math.floor(random() * 600)),
        USAGE_TYPE: pick(random, USAGE), NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: random() < 0.1 ? '999' : t.lac, CISTARTA: t.ci, IMEI: pick(random, ['356000000000001', '356000000000002', '']), IMSI: '', ADDRESS: random() < 0.8 ? '' : 'Own Lane',
      } as CdrRecord;
    });
    return { id, name: `${id}.xlsx`, sourceName: id, headers: [], records };
  });
  return caseOver(files, lookup, towers.length);
}

type Lookup = (lac: unknown, ci: unknown) => TowerRecord | undefined;

function caseOver(files: CdrFile[], lookup: Lookup, towerCount: number, plainOf = (records: readonly CdrRecord[]) => records) {
  const list = allEnrichedRecords(files, lookup, towerCount);
  const copies = files.flatMap((f) => copyPlacedRecords(plainOf(f.records), lookup, towerCount));
  const filter = freshCdrFilterState();
  filter.usageTypes = ['MOC', 'SMSMT', 'MTC'];
  return { files, lookup, towerCount, list, copies, filtered: filterCdrRecords(files, filter, lookup, towerCount), filteredCopies: copies.filter((r) => isValidCDRRecord(r) && filter.usageTypes.includes(r.USAGE_TYPE)) };
}

/**
 * The case of `seed` with each file imported from a workbook of its
 * records' canonical columns, so the store keeps its records as columns
 * (a record made when read); the copies are placed from those records.
 */
export async function wholePlacedCase(seed: number, perFile: number) {
  const plain = placedCase(seed, perFile);
  const towers = placedTowers(seed);
  const files: CdrFile[] = [];
  for (const f of plain.files) {
    const rows: SheetRow[] = [[...CANONICAL_CDR_FIELDS], ...f.records.map((r) => CANONICAL_CDR_FIELDS.map((k) => r[k] as string))];
    const { items } = batchesOf(rows, rows.map((_, i) => i + 1), 256);
    const { file } = await importCdrStream({ name: f.name }, itemStream(items), f.sourceName, { readAgain: () => Promise.reject(new Error('read once')) });
    files.push({ ...file, headers: [] });
  }
  return { ...caseOver(files, towers.lookup, towers.count, plainRecordsOf), plainRecordsOf };
}

/**
 * The records of a list kept as columns as plain objects, each field read
 * over the columns: none of the list's own records is made (a record made
 * once is handed out again while it lives, so a count of the records a pass
 * makes holds only where none was made before it).
 */
function plainRecordsOf(records: readonly CdrRecord[]): CdrRecord[] {
  const keys = Object.keys(newWholeRecord('', ''));
  const readers = keys.map((k) => fieldReader(records, k));
  return Array.from({ length: records.length }, (_, i) => Object.fromEntries(keys.map((k, j) => [k, readers[j](i)])) as unknown as CdrRecord);
}

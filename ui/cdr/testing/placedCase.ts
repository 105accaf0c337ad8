// A generated case for passes over the store's placed lists: files whose
// records mostly lack what their towers give (so most rows are placed
// copies), the list the store makes of them, a filtered one, and the same
// records placed by copying as the reference.
import { buildTowerIndex, lookupTower, type TowerRecord } from '../../location';
import { seededRandom } from '../../base/seededRandom';
import { allEnrichedRecords, filterCdrRecords, freshCdrFilterState, type CdrFile } from '../cdrFilters';
import { isValidCDRRecord, type CdrRecord } from '../cdrRecord';
import { copyPlacedRecords } from './copyPlacement';

type Random = () => number;
const pick = <T,>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)];
const pad = (n: number) => String(n).padStart(2, '0');
const NUMBERS = ['8801711000001', '+8801711000002', '01711000003', '1711000004', '8801811000005', ''];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', ''];

/** The case of `seed`: two or three files of `perFile` records. */
export function placedCase(seed: number, perFile: number) {
  const random = seededRandom(seed);
  const towers: TowerRecord[] = Array.from({ length: 6 }, (_, t) => ({
    id: `t${t}`, lac: String(100 + t), ci: String(10 + t), latitude: t === 0 ? 0 : 22 + random(), longitude: 90 + random(),
    ...(t % 3 === 2 ? {} : { address: `Road ${t}` }),
  }) as TowerRecord);
  const index = buildTowerIndex(towers);
  const lookup = (lac: unknown, ci: unknown) => lookupTower(index, lac, ci);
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
  const list = allEnrichedRecords(files, lookup, towers.length);
  const copies = files.flatMap((f) => copyPlacedRecords(f.records, lookup, towers.length));
  const filter = freshCdrFilterState();
  filter.usageTypes = ['MOC', 'SMSMT', 'MTC'];
  return { files, lookup, towerCount: towers.length, list, copies, filtered: filterCdrRecords(files, filter, lookup, towers.length), filteredCopies: copies.filter((r) => isValidCDRRecord(r) && filter.usageTypes.includes(r.USAGE_TYPE)) };
}

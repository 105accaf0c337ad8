// What each file says about a number common to every file, on generated
// stores whose subscriber is in tens of thousands of a file's records (the
// detail is read in steps): the contacts, callers, cells, handsets and
// addresses of its valid records in that file, against those counted here
// from the records themselves, in slices and at once.
import { describe, expect, it } from 'vitest';
import { runSliced } from '../base/slicedWork';
import { seededRandom } from '../base/seededRandom';
import { byText } from './analytics/shared';
import { computeInterCdrLinks, interCdrLinkSteps } from './cdrAnalytics';
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from './cdrFilters';
import { isValidCDRRecord, type CdrRecord } from './cdrRecord';

const SUBSCRIBER = '8801711000000';
const pad = (n: number) => String(n).padStart(2, '0');

function store(seed: number) {
  const random = seededRandom(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const contacts = Array.from({ length: 30 }, (_, i) => `88018${String(20_000_000 + i)}`);
  const files: CdrFile[] = Array.from({ length: 2 + (seed % 2) }, (_, f) => {
    const id = `f${f}`;
    // One file past a step's worth of the subscriber's records in most seeds.
    const n = f === 0 && seed % 3 !== 0 ? 17_000 + Math.floor(random() * 20_000) : 200 + Math.floor(random() * 2000);
    const records = Array.from({ length: n }, (_, i) => {
      const outgoing = random() < 0.7;
      const other = random() < 0.05 ? '' : pick(contacts);
      return {
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: random() < 0.03 ? 'N/A' : `2026-03-${pad(1 + Math.floor(random() * 28))} ${pad(Math.floor(random() * 24))}:${pad(Math.floor(random() * 60))}:00`,
        PROVIDER_NAME: 'GP', APARTY: outgoing ? SUBSCRIBER : other, BPARTY: outgoing ? other : SUBSCRIBER,
        CALL_DURATION: String(Math.floor(random() * 600)), USAGE_TYPE: pick(['MOC', 'MTC', 'SMSMO']), NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
        // Half the records on a cell of their own: a record left out of the detail shows.
        LACSTARTA: String(100 + Math.floor(random() * 40)), CISTARTA: random() < 0.5 ? `c${i}` : String(Math.floor(random() * 300)),
        IMEI: pick(['356000000000001', '356000000000002', '']), IMSI: '', ADDRESS: pick(['', 'Road 1', `Road ${f + 2}`]),
      } as CdrRecord;
    });
    return { id, name: `${id}.xlsx`, sourceName: `S${f}`, headers: [], records };
  });
  return files;
}

/** The file's word on the subscriber, counted from its valid records. */
function truthOf(f: CdrFile) {
  const held = f.records.filter((r) => isValidCDRRecord(r) && (r.APARTY === SUBSCRIBER || r.BPARTY === SUBSCRIBER));
  const distinct = (values: string[]) => [...new Set(values.filter((v) => v.trim() !== ''))].sort(byText);
  return {
    contactedBParties: distinct(held.filter((r) => r.APARTY === SUBSCRIBER).map((r) => r.BPARTY)),
    callingAParties: distinct(held.filter((r) => r.BPARTY === SUBSCRIBER).map((r) => r.APARTY)),
    associatedLACs: distinct(held.map((r) => r.LACSTARTA)),
    associatedCellIds: distinct(held.map((r) => r.CISTARTA)),
    associatedIMEIs: distinct(held.map((r) => r.IMEI)),
    associatedAddresses: distinct(held.map((r) => r.ADDRESS)),
    recordCountInFile: held.length,
  };
}

describe("a common number's word from each file", () => {
  it.each([1, 2, 3, 4, 5, 6])('is what its records say (seed %i)', { timeout: 60_000 }, async (seed) => {
    const files = store(seed);
    const { records } = filterCdrRecordsTimed(files, { ...freshCdrFilterState(), selectedFileIds: files.map((f) => f.id) }, () => undefined, 0);
    const sliced = await runSliced(interCdrLinkSteps(files, records), { budgetMs: 0 });
    for (const links of [sliced, computeInterCdrLinks(files, records)]) {
      const link = links.find((l) => l.number === SUBSCRIBER);
      expect(link?.isCommonAcrossAllSelectedFiles).toBe(true);
      expect(link!.commonNumberDetails!.map(({ fileId, fileName, sourceName, ...said }) => ({ fileId, ...said }))).toEqual(
        files.map((f) => ({ fileId: f.id, ...truthOf(f) })),
      );
    }
  });
});

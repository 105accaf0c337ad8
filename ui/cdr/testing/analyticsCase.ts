// A generated CDR store for the analyses' tests: three files of 700
// records with what the analyses' rules turn on (padded and bare numbers,
// blanks, "n/a", case variants, padded cells, unreadable times, times near the
// start of summer time), and the analyses' input after a filter.
import { buildTowerIndex, lookupTower, type TowerRecord } from '../../location';
import type { CdrRecord } from '../cdrRecord';
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile, type CdrFilterState } from '../cdrFilters';
import type { AnalyticsInput, CdrAnalysisName } from '../cdrAnalytics';

let seed = 99;
export const rand = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
const pick = <T,>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
const pad = (n: number) => String(n).padStart(2, '0');

// Texts as operators' files write them: padded and bare numbers, blanks, "n/a", case variants.
const NUMBERS = ['8801711000001', ' 8801711000001', '8801811000002', '8801911000003 ', 'X', 'x', '8801511000004', '', '  '];
const IMEIS = ['356789010001', '356789010001 ', 'N/A', 'n/a', '', '352468020002', '352468020003'];
const IMSIS = ['470010000000001', '', '470010000000002', ' 470010000000002', '8801711000001'];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'VOICE_IN', 'DATA'];
const CELLS: Array<[string, string]> = [['123', '45'], ['123', '46'], [' 123', '45'], ['300', '9'], ['', '7'], ['55', ''], ['400', '1'], ['  ', ' ']];
const ADDRESSES = ['', 'n/a', 'N/A', 'Own address', '  ', 'Shapla Bazar', 'N/A (from Tower DB)'];

const towers: TowerRecord[] = [
  { id: 'a', lac: '123', ci: '45', latitude: 23.81, longitude: 90.41, address: 'Tower site' },
  { id: 'b', lac: '300', ci: '9', latitude: 0, longitude: 0, address: '' },
  { id: 'c', lac: '400', ci: '1', latitude: 22.3, longitude: 91.7 },
];
const towerIndex = buildTowerIndex(towers);
const lookup = (lac: unknown, ci: unknown) => lookupTower(towerIndex, lac, ci);
const noTower = () => undefined;

/** A time in March 2026 on the minute, with a share near the start of summer time in Europe and the USA. */
function when(): string {
  const near = rand() < 0.2;
  const day = near ? pick([8, 29]) : 1 + Math.floor(rand() * 30);
  const hour = near ? pick([0, 1, 2, 3]) : Math.floor(rand() * 24);
  return `2026-03-${pad(day)} ${pad(hour)}:${pad(Math.floor(rand() * 60))}:${pad(pick([0, 0, 30]))}`;
}

function makeFiles(): CdrFile[] {
  let row = 0;
  return [0, 1, 2].map((f) => {
    const id = `f${f}`;
    const own = pick(NUMBERS.slice(0, 4));
    const records = Array.from({ length: 700 }, () => {
      const [lac, ci] = pick(CELLS);
      const usage = pick(USAGE);
      return {
        id: `${id}-${++row}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: row,
        // A few records come in runs of one time, which the chains and the time order must keep in list order.
        START_DTTIME: rand() < 0.97 ? when() : 'not a time', PROVIDER_NAME: 'GP',
        APARTY: rand() < 0.7 ? own : pick(NUMBERS), BPARTY: pick(NUMBERS),
        CALL_DURATION: pick(['0', '60', '125', ' 30', 'x', '', '-5', '3600']), USAGE_TYPE: usage, NETWORK_TYPE: pick(['2G', '4G', '']),
        MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: lac, CISTARTA: ci,
        IMEI: pick(IMEIS), IMSI: pick(IMSIS), ADDRESS: pick(ADDRESSES),
        ...(rand() < 0.1 ? { latitude: 23.7, longitude: 90.3 } : {}),
      } as CdrRecord;
    });
    return { id, name: `${id}.xlsx`, sourceName: `Source ${f}`, headers: [], records };
  });
}

export const files = makeFiles();

export function inputOf(filter: Partial<CdrFilterState>, withTowers: boolean, selected = ['f0', 'f1', 'f2']): AnalyticsInput {
  const state = { ...freshCdrFilterState(), selectedFileIds: selected, ...filter };
  const look = withTowers ? lookup : noTower;
  const count = withTowers ? towers.length : 0;
  const { records, times } = filterCdrRecordsTimed(files, state, look, count);
  return { records, times, filesToAnalyze: files.filter((f) => selected.includes(f.id)), lookup: look, towerCount: count };
}

/** Chain ids are random: compared without them. */
export function comparable(name: CdrAnalysisName, value: unknown): unknown {
  if (name !== 'conversationChainAnalytics') return value;
  return (value as Array<{ id: string }>).map((c) => ({ ...c, id: '' }));
}


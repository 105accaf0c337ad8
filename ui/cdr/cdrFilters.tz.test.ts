import { describe, expect, it } from 'vitest';
import { buildTowerIndex, lookupTower, type TowerRecord } from '../location';
import { parseDate } from '../base/dateUtils';
import { isValidCDRRecord, type CdrRecord } from './cdrRecord';
import {
  enrichedRecords, filesPlacedOn, filterCdrRecords, filterCdrRecordsTimed, freshCdrFilterState, listFilesSliced, placeFilesSliced, prepareCdrSearch,
  type CdrFile, type CdrFilterState,
} from './cdrFilters';
import { enrichCdrRecordFromTowerDb } from './towerEnrichment';

let seq = 0;
function cdr(fields: Partial<CdrRecord>): CdrRecord {
  const id = `r${++seq}`;
  return {
    id, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: seq,
    START_DTTIME: '2026-03-07 10:00:00', PROVIDER_NAME: 'GP', APARTY: '8801711000001', BPARTY: '8801811000002',
    CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
    LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
    ...fields,
  } as CdrRecord;
}
const file = (id: string, records: CdrRecord[]): CdrFile => ({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records });

const towers: TowerRecord[] = [
  { id: 'a', lac: '123', ci: '45', latitude: 23.81, longitude: 90.41, address: 'Shapla Bazar, Sadar, Dhaka' },
  { id: 'b', lac: '300', ci: '9', latitude: 0, longitude: 0, address: 'No fix yet' },
  { id: 'c', lac: '400', ci: '1', latitude: 22.3, longitude: 91.7 },
];
const index = buildTowerIndex(towers);
const lookup = (lac: unknown, ci: unknown) => lookupTower(index, lac, ci);

describe('enrichCdrRecordFromTowerDb', () => {
  it.each([
    ['fills address and coordinates', { LACSTARTA: '123', CISTARTA: '45' }, { ADDRESS: 'Shapla Bazar, Sadar, Dhaka', latitude: 23.81, longitude: 90.41, derivedLocationSource: 'towerDB' }],
    ['finds LAC 0123 under 123', { LACSTARTA: ' 0123 ', CISTARTA: '045' }, { ADDRESS: 'Shapla Bazar, Sadar, Dhaka', derivedLocationSource: 'towerDB' }],
    ['fills only the address from a tower without coordinates', { LACSTARTA: '300', CISTARTA: '9', ADDRESS: 'n/a' }, { ADDRESS: 'No fix yet', derivedLocationSource: 'towerDB' }],
    ['marks a tower without address', { LACSTARTA: '400', CISTARTA: '1' }, { ADDRESS: 'N/A (from Tower DB)', latitude: 22.3 }],
    ['replaces a zero coordinate but keeps an own address', { LACSTARTA: '123', CISTARTA: '45', ADDRESS: 'Own', latitude: 0 }, { ADDRESS: 'Own', latitude: 23.81, longitude: 90.41 }],
  ])('%s', (_name, fields, expected) => {
    expect(enrichCdrRecordFromTowerDb(cdr(fields), lookup, towers.length)).toMatchObject(expected);
  });

  it('leaves coordinates unset when the tower has none', () => {
    const r = enrichCdrRecordFromTowerDb(cdr({ LACSTARTA: '300', CISTARTA: '9' }), lookup, towers.length);
    expect('latitude' in r || 'longitude' in r).toBe(false);
  });

  it('returns the record itself when nothing is filled or no tower matches', () => {
    const placed = cdr({ LACSTARTA: '123', CISTARTA: '45', ADDRESS: 'Own', latitude: 1, longitude: 2 });
    expect(enrichCdrRecordFromTowerDb(placed, lookup, towers.length)).toBe(placed);
    const unknown = cdr({ LACSTARTA: '999', CISTARTA: '1' });
    expect(enrichCdrRecordFromTowerDb(unknown, lookup, towers.length)).toBe(unknown);
    const noCell = cdr({ LACSTARTA: '123', CISTARTA: '  ' });
    expect(enrichCdrRecordFromTowerDb(noCell, lookup, towers.length)).toBe(noCell);
    const anyRecord = cdr({ LACSTARTA: '123', CISTARTA: '45' });
    expect(enrichCdrRecordFromTowerDb(anyRecord, lookup, 0)).toBe(anyRecord);
  });
});

describe('filterCdrRecords', () => {
  const records = [
    cdr({ START_DTTIME: '2026-03-06 23:59:59', USAGE_TYPE: 'MTC', CALL_DURATION: '10' }),
    cdr({ START_DTTIME: '2026-03-07 00:30:00', NETWORK_TYPE: '', CALL_DURATION: '0' }),
    cdr({ START_DTTIME: '2026-03-07 23:59:59', APARTY: '', IMEI: '356789101234560', NETWORK_TYPE: '2G', CALL_DURATION: 'abc' }),
    cdr({ START_DTTIME: '2026-03-08 00:30:00', LACSTARTA: '123', CISTARTA: '45', CALL_DURATION: '300s' }),
    cdr({ START_DTTIME: 'N/A' }),
    cdr({ USAGE_TYPE: '' }),
    cdr({ APARTY: ' ', BPARTY: '' }),
  ];
  const files = [file('f1', records.slice(0, 2)), file('f2', records.slice(2))];
  const run = (patch: Partial<CdrFilterState>) =>
    filterCdrRecords(files, { ...freshCdrFilterState(), ...patch }, lookup, towers.length).map((r) => records.indexOf(records.find((x) => x.id === r.id)!));

  it.each<[string, Partial<CdrFilterState>, number[]]>([
    ['keeps only valid records without filters', {}, [0, 1, 2, 3]],
    ['keeps whole local days, both ends included', { dateFrom: '2026-03-07', dateTo: '2026-03-07' }, [1, 2]],
    ['admits exact usage types', { usageTypes: ['MTC'] }, [0]],
    ['keeps records without a network type under a network filter', { networkTypes: ['4G'] }, [0, 1, 3]],
    ['drops unreadable durations under a bound', { minDuration: 0 }, [0, 1, 3]],
    ['bounds durations inclusively by their leading integer', { minDuration: 10, maxDuration: 300 }, [0, 3]],
    ['analyses the selected files only', { selectedFileIds: ['f2'] }, [2, 3]],
    ['searches case-blind in the tower address too', { searchTerm: 'SHAPLA' }, [3]],
    ['searches the IMEI', { searchTerm: '3567891' }, [2]],
  ])('%s', (_name, patch, expected) => {
    expect(run(patch)).toEqual(expected);
  });

  it('gives placed copies and leaves the stored records as imported', () => {
    const [placed] = filterCdrRecords(files, { ...freshCdrFilterState(), searchTerm: 'shapla' }, lookup, towers.length);
    expect(placed).toMatchObject({ ADDRESS: 'Shapla Bazar, Sadar, Dhaka', derivedLocationSource: 'towerDB' });
    expect(records[3].ADDRESS).toBe('');
  });
});

/** The filter as a straightforward test of every record: the oracle of the precomputed path. */
function straightforwardFilter(files: CdrFile[], f: CdrFilterState, on = lookup, towerCount = towers.length): CdrRecord[] {
  const term = f.searchTerm.toLowerCase();
  const fromDay = f.dateFrom ? new Date(`${f.dateFrom}T00:00:00`).getTime() : -Infinity;
  const toDay = f.dateTo ? new Date(`${f.dateTo}T23:59:59.999`).getTime() : Infinity;
  const picked = f.selectedFileIds.length ? files.filter((x) => f.selectedFileIds.includes(x.id)) : files;
  return picked.flatMap((x) => x.records).filter(isValidCDRRecord).map((r) => enrichCdrRecordFromTowerDb(r, on, towerCount)).filter((r) => {
    const t = parseDate(r.START_DTTIME)?.getTime() ?? NaN;
    if (t < fromDay || t > toDay) return false;
    if (f.usageTypes.length && !f.usageTypes.includes(r.USAGE_TYPE)) return false;
    if (f.networkTypes.length && r.NETWORK_TYPE && !f.networkTypes.includes(r.NETWORK_TYPE)) return false;
    const d = parseInt(String(r.CALL_DURATION ?? ''), 10);
    if ((f.minDuration !== null || f.maxDuration !== null) && Number.isNaN(d)) return false;
    if (f.minDuration !== null && d < f.minDuration) return false;
    if (f.maxDuration !== null && d > f.maxDuration) return false;
    return !term || (['APARTY', 'BPARTY', 'ADDRESS', 'IMEI', 'IMSI', 'PROVIDER_NAME'] as const)
      .some((k) => r[k] && String(r[k]).toLowerCase().includes(term));
  });
}

// The replacing tower list: one tower moved under a zero-led key, one gone, one without coordinates.
const otherTowers: TowerRecord[] = [
  { id: 'a2', lac: '0123', ci: '045', latitude: 24.0, longitude: 90.0, address: 'Moved to Mirpur' },
  { id: 'b2', lac: '300', ci: '9', latitude: 22.2, longitude: 91.1, address: 'Shapla Ghat' },
];
const otherIndex = buildTowerIndex(otherTowers);
const otherLookup = (lac: unknown, ci: unknown) => lookupTower(otherIndex, lac, ci);

describe('filterCdrRecords against the straightforward test of every record', () => {
  let x = 5;
  const rand = (k: number) => ((x = (x * 1103515245 + 12345) % 2147483648), Math.floor((x / 2147483648) * k));
  const pick = <T,>(l: readonly T[]) => l[rand(l.length)];
  const store = ['f1', 'f2', 'f3'].map((id) => file(id, Array.from({ length: 1500 }, () => cdr({
    START_DTTIME: pick(['2026-03-0', '2026-03-1']) + `${rand(10)} ${String(rand(24)).padStart(2, '0')}:15:00`,
    APARTY: pick(['8801711000001', '01711-000-002', '+880 1911 000003', '']), BPARTY: `88018${rand(1e8)}`,
    CALL_DURATION: pick(['60', '0', '', '12abc', 'x', String(rand(900))]), USAGE_TYPE: pick(['MOC', 'MTC', 'SMSMO', '', 'moc']),
    NETWORK_TYPE: pick(['4G', '2G', '', '3G']), IMEI: pick(['', '3569', 'ABC123']), IMSI: pick(['', '470011234567890']),
    PROVIDER_NAME: pick(['GP', 'Robi', 'ΣΟΦΟΣ', 'İstanbul']), LACSTARTA: pick(['123', '0123', '300', '999', '']), CISTARTA: pick(['45', '045', '9', '']),
    ADDRESS: pick(['', 'n/a', 'Mirpur Road', 'মিরপুর']),
  }))));
  it.each<[string, Partial<CdrFilterState>]>([
    ['no filter', {}],
    ['a number, typed with punctuation', { searchTerm: '1711-000' }],
    ['letters in any case, the tower address included', { searchTerm: 'SHAPLA' }],
    ['Greek capitals, the last sigma lower-cased as a final one', { searchTerm: 'σοφος' }],
    ['Bengali', { searchTerm: 'মিরপুর' }],
    ['a term found nowhere', { searchTerm: 'zzzz' }],
    ['usage and network types', { usageTypes: ['MOC', 'SMSMO'], networkTypes: ['4G'] }],
    ['an unused usage type', { usageTypes: ['XYZ'] }],
    ['durations and dates together with a search', { minDuration: 10, maxDuration: 600, dateFrom: '2026-03-03', dateTo: '2026-03-15', searchTerm: 'gp' }],
    ['selected files', { selectedFileIds: ['f2', 'f3'], searchTerm: '8801' }],
  ])('%s', (name, patch) => {
    const f = { ...freshCdrFilterState(), ...patch };
    const expected = straightforwardFilter(store, f);
    if (!/nowhere|unused/.test(name)) expect(expected.length).toBeGreaterThan(0);
    // Twice: the second run answers from the texts and ids kept from the first.
    for (let round = 0; round < 2; round++) expect(filterCdrRecords(store, f, lookup, towers.length)).toEqual(expected);
    // A new tower list: placed anew, searched in the new addresses.
    const replaced = straightforwardFilter(store, f, otherLookup, otherTowers.length);
    expect(filterCdrRecords(store, f, otherLookup, otherTowers.length)).toEqual(replaced);
  });

  it('builds the search texts ahead in slices with the same answers, and stops when told to', async () => {
    const copy = store.map((f) => ({ ...f, records: f.records.map((r) => ({ ...r })) }));
    const stopped = new AbortController();
    stopped.abort();
    await prepareCdrSearch(copy, lookup, towers.length, stopped.signal, 0);
    await prepareCdrSearch(copy, lookup, towers.length, undefined, 0);
    const f = { ...freshCdrFilterState(), searchTerm: 'mirpur' };
    expect(filterCdrRecords(copy, f, lookup, towers.length)).toEqual(straightforwardFilter(copy, f));
  });

  it('places the files on a new tower list in slices with the same answers, and stops when told to', async () => {
    // Many cells (a dump of a busy area): each is looked up when a record of it is read.
    const big = [file('p1', Array.from({ length: 9000 }, (_, i) => ({ ...store[i % 3].records[i % 1500], ...(i % 50 === 0 ? {} : { LACSTARTA: '123', CISTARTA: String(1000 + i) }) }))), ...store.slice(1)];
    const expected = (f: CdrFile) => f.records.map((r) => enrichCdrRecordFromTowerDb(r, otherLookup, otherTowers.length));
    for (const f of big) enrichedRecords(f.records, lookup, towers.length);
    const stopped = new AbortController();
    stopped.abort();
    expect(await placeFilesSliced(big, otherLookup, otherTowers.length, stopped.signal, undefined, 0)).toBe(false);
    // Stopped or not, the lists shown so far stay placed on the list they were placed on.
    expect(filesPlacedOn(big, lookup, towers.length)).toBe(true);
    expect(filesPlacedOn(big, otherLookup, otherTowers.length)).toBe(false);
    const progress: number[] = [];
    expect(await placeFilesSliced(big, otherLookup, otherTowers.length, undefined, (share) => progress.push(share), 0)).toBe(true);
    expect(progress.every((p, i) => p > 0 && p <= 1 && (i === 0 || p >= progress[i - 1]))).toBe(true);
    for (const f of big) expect(enrichedRecords(f.records, otherLookup, otherTowers.length)).toEqual(expected(f));
    expect(filesPlacedOn(big, otherLookup, otherTowers.length)).toBe(true);
  });

  it.each<[string, Partial<CdrFilterState>]>([
    ['no filter', {}],
    ['a search (its texts built in slices too)', { searchTerm: 'mirpur' }],
    ['dates, durations and usage types', { dateFrom: '2026-03-03', dateTo: '2026-03-15', minDuration: 10, usageTypes: ['MOC', 'MTC'] }],
    ['selected files', { selectedFileIds: ['p1', 'f3'], networkTypes: ['4G'] }],
  ])('makes the list on a new tower list ahead in slices, the same as at once, handed over once: %s', async (_name, patch) => {
    // Larger than one step of the filter, so the slices yield.
    const big = [file('p1', Array.from({ length: 20_000 }, (_, i) => ({ ...store[i % 3].records[i % 1500] }))), ...store.slice(1).map((f) => ({ ...f, records: [...f.records] }))];
    const f = { ...freshCdrFilterState(), ...patch };
    const expected = straightforwardFilter(big, f, otherLookup, otherTowers.length);
    for (const x of big) enrichedRecords(x.records, lookup, towers.length);
    // Not placed on the new list yet: nothing made.
    expect(await listFilesSliced(big, f, otherLookup, otherTowers.length, undefined, 0)).toBe(false);
    expect(await placeFilesSliced(big, otherLookup, otherTowers.length, undefined, undefined, 0)).toBe(true);
    const stopped = new AbortController();
    stopped.abort();
    expect(await listFilesSliced(big, f, otherLookup, otherTowers.length, stopped.signal, 0)).toBe(false);
    expect(await listFilesSliced(big, f, otherLookup, otherTowers.length, undefined, 0)).toBe(true);
    // Made ahead, the views' lists stay on the tower list they show.
    const picked = f.selectedFileIds.length ? big.filter((x) => f.selectedFileIds.includes(x.id)) : big;
    expect(filesPlacedOn(picked, otherLookup, otherTowers.length)).toBe(false);
    const ahead = filterCdrRecordsTimed(big, f, otherLookup, otherTowers.length);
    expect(ahead.records).toEqual(expected);
    expect([...ahead.times]).toEqual(expected.map((r) => parseDate(r.START_DTTIME)!.getTime()));
    expect(filesPlacedOn(picked, otherLookup, otherTowers.length)).toBe(true);
    const again = filterCdrRecordsTimed(big, f, otherLookup, otherTowers.length);
    expect(again.records).not.toBe(ahead.records);
    expect(again.records).toEqual(expected);
    // Made for another filter state: the list is made anew.
    expect(await listFilesSliced(big, f, otherLookup, otherTowers.length, undefined, 0)).toBe(true);
    const other = { ...f, minDuration: 1000 };
    expect(filterCdrRecordsTimed(big, other, otherLookup, otherTowers.length).records).toEqual(straightforwardFilter(big, other, otherLookup, otherTowers.length));
  });

  it.each([['at once', false], ['in slices', true]] as const)('keeps the copies of records whose tower places them alike on a new list (%s)', async (_how, sliced) => {
    const copy = store.map((f) => ({ ...f, records: [...f.records] }));
    // Held by the view: a placed record is the same object while it is held.
    const before = copy.map((f) => [...enrichedRecords(f.records, lookup, towers.length)]);
    // The same list read again (new objects), with one tower moved and one address changed.
    const reread: TowerRecord[] = towers.map((t) => ({ ...t }));
    reread[1] = { ...reread[1], address: 'Renamed' };
    reread[2] = { ...reread[2], latitude: 22.4 };
    const rereadIndex = buildTowerIndex(reread);
    const rereadLookup = (lac: unknown, ci: unknown) => lookupTower(rereadIndex, lac, ci);
    if (sliced) expect(await placeFilesSliced(copy, rereadLookup, reread.length, undefined, undefined, 0)).toBe(true);
    let kept = 0;
    copy.forEach((f, n) => {
      const placed = enrichedRecords(f.records, rereadLookup, reread.length);
      expect(placed).toEqual(f.records.map((r) => enrichCdrRecordFromTowerDb(r, rereadLookup, reread.length)));
      placed.forEach((r, i) => {
        const tower = rereadLookup(f.records[i].LACSTARTA, f.records[i].CISTARTA);
        // The same copy exactly where the record's tower kept its address and coordinates; a new one where it changed.
        if (tower?.id === 'a') expect(r, `${n}:${i}`).toBe(before[n][i]);
        else if (r !== f.records[i]) expect(r, `${n}:${i}`).not.toBe(before[n][i]);
        if (tower?.id === 'a' && r !== f.records[i]) kept++;
      });
    });
    expect(kept).toBeGreaterThan(0);
  });

  it('finds a term at the ends of the search blocks and of their records', () => {
    const many = Array.from({ length: 9000 }, (_, i) => cdr({ APARTY: i % 4095 === 0 || i === 8999 ? 'needle' : `a${i}`, IMSI: i === 4096 ? 'xneedle' : '' }));
    const got = filterCdrRecords([file('big', many)], { ...freshCdrFilterState(), searchTerm: 'NEEDLE' }, lookup, towers.length);
    expect(got.map((r) => r.id)).toEqual([0, 4095, 4096, 8190, 8999].map((i) => many[i].id));
  });
});

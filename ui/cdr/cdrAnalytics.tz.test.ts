import { describe, expect, it } from 'vitest';
import { buildTowerIndex, lookupTower } from '../location';
import type { CdrRecord } from './cdrRecord';
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from './cdrFilters';
import { computeCdrAnalytics, dominantTimeSlot } from './cdrAnalytics';

let seq = 0;
function rec(fields: Partial<CdrRecord>, fileId = 'f1'): CdrRecord {
  const id = `r${++seq}`;
  return {
    id, sourceFileId: fileId, fileName: `${fileId}.xlsx`, rowIndex: seq,
    START_DTTIME: '2026-03-05 10:00:00', PROVIDER_NAME: 'GP', APARTY: 'A', BPARTY: 'B',
    CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
    LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
    ...fields,
  } as CdrRecord;
}
const file = (id: string, rows: Array<Partial<CdrRecord>>): CdrFile => ({
  id, name: `${id}.xlsx`, sourceName: `Source ${id}`, headers: [], records: rows.map((r) => rec(r, id)),
});
const noTower = () => undefined;

function analyse(files: CdrFile[], selected: string[] = files.map((f) => f.id)) {
  const filter = { ...freshCdrFilterState(), selectedFileIds: selected };
  const { records, times } = filterCdrRecordsTimed(files, filter, noTower, 0);
  const filesToAnalyze = files.filter((f) => selected.includes(f.id));
  return computeCdrAnalytics({ records, times, filesToAnalyze, lookup: noTower, towerCount: 0 });
}

describe('devices and SIMs', () => {
  const f = file('f1', [
    { START_DTTIME: '2026-03-05 12:00:00', IMEI: 'd1', IMSI: 'i1', BPARTY: 'X' },
    { START_DTTIME: '2026-03-05 10:00:00', IMEI: 'd1', IMSI: 'i1', BPARTY: 'X' },
    { START_DTTIME: '2026-03-05 11:00:00', IMEI: 'd1 ', IMSI: 'i2', BPARTY: 'Y' },
    { START_DTTIME: '2026-03-05 02:00:00', IMEI: 'd2', IMSI: 'i1', APARTY: 'A' },
    { START_DTTIME: '2026-03-06 09:00:00', IMEI: 'N/A', IMSI: '', APARTY: 'C' },
  ]);
  const a = analyse([f]);

  it('a device used with i1, i2, i1 in time order has two SIM changes', () => {
    const d1 = a.deviceAnalyticsData.find((d) => d.imei === 'd1')!;
    expect(d1.recordCount).toBe(3);
    expect(d1.simChangeHistory.map((c) => [c.previousSim, c.newSim, c.timestamp.getHours()])).toEqual([
      ['i1', 'i2', 11],
      ['i2', 'i1', 12],
    ]);
    expect(d1.associatedSims.map((s) => [s.simIdentifier, s.type, s.count])).toEqual([['i1', 'IMSI', 2], ['i2', 'IMSI', 1]]);
    // "d1 " is the same device after trimming, but only exact IMEIs count contacted parties.
    expect(d1.contactedParties).toEqual([{ partyNumber: 'X', count: 2, viaSims: ['i1'] }]);
    expect(d1.hourlyBreakdown[10]).toMatchObject({ name: '10:00', callCount: 1, totalDuration: 60 });
  });

  it('counts the usage day of a 02:00 record as that local day and skips "n/a" IMEIs', () => {
    expect(a.deviceAnalyticsData.find((d) => d.imei === 'd2')!.usageDates).toEqual(['2026-03-05']);
    expect(a.deviceAnalyticsData.map((d) => d.imei)).toEqual(['d1', 'd2']);
  });

  it('lists SIMs with IMEI changes first; a SIM without IMSI is its A party', () => {
    expect(a.simCardAnalytics.map((s) => [s.simIdentifier, s.type, s.imeiChangeHistory.length])).toEqual([
      ['i1', 'IMSI', 1],
      ['i2', 'IMSI', 0],
      ['C', 'APARTY', 0],
    ]);
    const i1 = a.simCardAnalytics[0];
    expect(i1.imeiChangeHistory.map((c) => [c.previousImei, c.newImei])).toEqual([['d2', 'd1']]);
    expect(i1.associatedImeis.map((x) => [x.imei, x.count])).toEqual([['d1', 2], ['d2', 1]]);
  });
});

describe('conversation chains', () => {
  it('joins calls of one pair within 60 minutes, either direction, and ends at a longer gap', () => {
    const a = analyse([
      file('f1', [
        { START_DTTIME: '2026-03-06 12:00:00' },
        { START_DTTIME: '2026-03-06 10:50:00', APARTY: 'B', BPARTY: 'A', USAGE_TYPE: 'SMSMO', NETWORK_TYPE: '' },
        { START_DTTIME: '2026-03-06 10:20:00', APARTY: 'A', BPARTY: 'C' },
        { START_DTTIME: '2026-03-06 10:00:00' },
        { START_DTTIME: '2026-03-06 15:00:00', APARTY: 'C', BPARTY: 'A' },
        { START_DTTIME: '2026-03-06 16:00:00', APARTY: 'A', BPARTY: 'C' },
        { START_DTTIME: '2026-03-06 16:00:30', APARTY: 'C', BPARTY: 'A', CALL_DURATION: '5' },
      ]),
    ]);
    const chains = a.conversationChainAnalytics;
    expect(chains.map((c) => [c.participants, c.depth, c.startTime.getHours()])).toEqual([
      [['C', 'A'], 3, 15],
      [['A', 'B'], 2, 10],
    ]);
    const ab = chains[1];
    expect(ab.calls.map((c) => [c.caller, c.timeGapToNextCall, c.networkType])).toEqual([
      ['A', 50, '4G'],
      ['B', undefined, 'N/A'],
    ]);
    expect([ab.overallTimespan, ab.totalChainDuration]).toEqual([50, 120]);
    expect(chains[0].calls.map((c) => c.timeGapToNextCall)).toEqual([60, 0.5, undefined]);
  });
});

describe('inter-CDR links', () => {
  const f1 = file('f1', [
    { APARTY: 'A1', BPARTY: 'X' },
    { APARTY: 'A1', BPARTY: 'ONLY1' },
    { APARTY: 'A1', BPARTY: 'Y', LACSTARTA: '12', CISTARTA: '7', IMEI: 'e1', ADDRESS: 'Bazar' },
  ]);
  const f2 = file('f2', [
    { APARTY: 'A2', BPARTY: 'X' },
    { APARTY: 'Y', BPARTY: 'A2' },
  ]);
  const f3 = file('f3', [{ APARTY: 'A3', BPARTY: 'Z' }]);

  it('lists numbers common to both files first, with their details', () => {
    const links = analyse([f1, f2]).linkAnalysisResults;
    expect(links.map((l) => [l.number, l.isCommonAcrossAllSelectedFiles, l.totalOccurrences])).toEqual([
      ['X', true, 2],
      ['Y', true, 2],
      ['A2', false, 2],
    ]);
    const y = links[1];
    expect(y.files.map((f) => [f.fileId, f.asAPartyCount, f.asBPartyCount, f.records.length])).toEqual([
      ['f1', 0, 1, 1],
      ['f2', 1, 0, 1],
    ]);
    expect(y.commonNumberDetails!.map((d) => [d.callingAParties, d.contactedBParties, d.associatedLACs, d.associatedIMEIs, d.associatedAddresses])).toEqual([
      [['A1'], [], ['12'], ['e1'], ['Bazar']],
      [[], ['A2'], [], [], []],
    ]);
    // A number seen once in one file, on one side only, is no link.
    expect(links.some((l) => l.number === 'ONLY1')).toBe(false);
  });

  it('with three files, a number in two of them is an "other" link', () => {
    const links = analyse([f1, f2, f3]).linkAnalysisResults;
    const x = links.find((l) => l.number === 'X')!;
    expect(x.isCommonAcrossAllSelectedFiles).toBe(false);
    expect(x.commonNumberDetails).toBeUndefined();
    expect(x.files.map((f) => f.fileId)).toEqual(['f1', 'f2']);
  });

  it('with one file every filtered number is common', () => {
    const links = analyse([f3]).linkAnalysisResults;
    expect(links.map((l) => l.number)).toEqual(['A3', 'Z']);
    expect(links.every((l) => l.isCommonAcrossAllSelectedFiles)).toBe(true);
  });
});

describe('tower activity and location timeline', () => {
  const towers = buildTowerIndex([{ id: 't', lac: '12', ci: '7', latitude: 23.8, longitude: 90.4, address: 'Tower DB site' }]);
  const lookup = (lac: unknown, ci: unknown) => lookupTower(towers, lac, ci);

  it('groups by cell and takes the tower database address; timeline durations to the next record', () => {
    const f = file('f1', [
      { START_DTTIME: '2026-03-07 10:00:00', LACSTARTA: '12', CISTARTA: '7', ADDRESS: 'n/a' },
      { START_DTTIME: '2026-03-07 10:30:00', LACSTARTA: '12', CISTARTA: '7' },
      { START_DTTIME: '2026-03-07 10:30:00', LACSTARTA: '12', CISTARTA: '7', APARTY: 'A', BPARTY: 'Q' },
      { START_DTTIME: '2026-03-07 09:00:00', LACSTARTA: '99', CISTARTA: '1', APARTY: 'A0', ADDRESS: 'Own address' },
    ]);
    const filter = { ...freshCdrFilterState(), selectedFileIds: ['f1'] };
    const { records, times } = filterCdrRecordsTimed([f], filter, lookup, 1);
    const a = computeCdrAnalytics({ records, times, filesToAnalyze: [f], lookup, towerCount: 1 });
    expect(a.cellTowerAnalytics.map((t) => [t.id, t.recordCount, t.address, t.latitude, t.uniqueBParties.size])).toEqual([
      ['12-7', 3, 'Tower DB site', 23.8, 2],
      ['99-1', 1, 'Own address', undefined, 1],
    ]);
    expect(a.cellTowerAnalytics[0].hourlyBreakdown[10].callCount).toBe(3);
    expect(a.locationTimelineData.map((e) => [e.aparty, e.timestamp.getHours(), e.durationApproximationMinutes])).toEqual([
      ['A', 10, 30],
      ['A', 10, 1],
      ['A', 10, 1],
      ['A0', 9, 1],
    ]);
  });
});

describe('behavioural fingerprints', () => {
  const calls = (n: number, usage: string, hour: string) =>
    Array.from({ length: n }, () => ({ USAGE_TYPE: usage, START_DTTIME: `2026-03-05 ${hour}:00:00` }));

  it('reads directions from both sides and names the dominant time slot', () => {
    const a = analyse([
      file('f1', [...calls(8, 'MOC', '08'), ...calls(2, 'MTC', '23'), { USAGE_TYPE: 'SMSMT', START_DTTIME: '2026-03-05 23:00:00', CALL_DURATION: '' }]),
    ]);
    const fa = a.behavioralFingerprints.find((f) => f.number === 'A')!;
    const fb = a.behavioralFingerprints.find((f) => f.number === 'B')!;
    expect([fa.totalInteractions, fa.callDirectionality, fa.smsDirectionality, fa.primaryActivityFocus]).toEqual([11, 'outgoing', 'incoming', 'mixed']);
    expect([fb.callDirectionality, fb.smsDirectionality]).toEqual(['incoming', 'outgoing']);
    expect(fa.avgCallDurationSeconds).toBe(60);
    expect(fa.dominantTimeSlot).toBe('morning');
    expect(fa.dailyActivity[4]).toEqual({ name: 'Thu', count: 11 });
  });

  it.each([
    [7, 'balanced'],
    [8, 'outgoing'],
    [2, 'incoming'],
  ])('%i of 10 outgoing calls is %s', (out, expected) => {
    const a = analyse([file('f1', [...calls(out, 'MOC', '10'), ...calls(10 - out, 'MTC', '10')])]);
    expect(a.behavioralFingerprints.find((f) => f.number === 'A')!.callDirectionality).toBe(expected);
  });

  it('calls 5 in the morning and 5 at night "varied"', () => {
    const hourly = new Array(24).fill(0);
    hourly[7] = 5;
    hourly[2] = 5;
    expect(dominantTimeSlot(hourly)).toBe('varied');
    expect(dominantTimeSlot(new Array(24).fill(0))).toBe('n/a');
  });
});

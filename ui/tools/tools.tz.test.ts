import { describe, expect, it } from 'vitest';
import type { BehavioralFingerprint, CdrFile, CdrRecord, SimCardAnalyticsEntry } from '../cdr';
import { detectSameNumberABParty } from '../location';
import { filterSameNumberScope } from '../location/testing/sameNumberRecords';
import { computeActivityStats, numberActivityDetail, rankingTables, rankingTitle, sortRanking } from './activityRanking';
import { calculateBehavioralSimilarity, cosineSimilarity, similarityBand, towerOverlapScore } from './behavioralSimilarity';
import { CDR_SAME_NUMBER_FIELDS, CDR_SAME_NUMBER_VIEW } from './cdrSameNumber';
import { simDetailRows, sortSims, swappingSims, swapSummary } from './deviceSwaps';

let n = 0;
const cdr = (a: string, b: string, usage: string, duration = '0', h = 10, extra: Partial<CdrRecord> = {}) => ({
  id: `c${++n}`, sourceFileId: 'f', fileName: 'cdr.xlsx', rowIndex: n + 1, START_DTTIME: new Date(2026, 2, 6, h, 0).toISOString(),
  PROVIDER_NAME: 'GP', APARTY: a, BPARTY: b, CALL_DURATION: duration, USAGE_TYPE: usage, NETWORK_TYPE: '2G', MCCSTARTA: '470', MNCSTARTA: '01',
  LACSTARTA: '1200', CISTARTA: '14845', IMEI: '', IMSI: '', ADDRESS: '', ...extra,
}) as CdrRecord;

describe('activity ranking', () => {
  const records = [
    cdr('X', 'Y', 'MOC', '60', 9), cdr('X', 'Y', 'MTC', '30', 10), cdr('Y', 'X', 'MTC', '20', 23), cdr('X', 'Z', 'SMSMO', '0', 11),
    cdr('Z', 'X', 'SMSMT'), cdr('Q', 'W', 'GPRS', '500'), cdr(' ', ' ', 'MOC'),
  ];
  const stats = computeActivityStats(records);
  const of = (k: string) => stats.find((s) => s.number === k)!;

  it('counts each side by the usage type of its record', () => {
    // MTC with A = X: X received, Y made the call. Z's SMSMT from X: X sent it.
    expect(of('X')).toMatchObject({ outgoingCalls: 2, incomingCalls: 1, totalCalls: 3, totalCallDuration: 110, outgoingSMS: 2, incomingSMS: 0, totalSMS: 2 });
    expect(of('Y')).toMatchObject({ outgoingCalls: 1, incomingCalls: 2, totalCalls: 3, uniqueCallContacts: 1 });
    // Only non-call, non-SMS usage: not ranked.
    expect(stats.map((s) => s.number).sort()).toEqual(['X', 'Y', 'Z']);
  });

  it('gives the detail averages on the same direction rule as the counts', () => {
    const d = numberActivityDetail(records, of('X'));
    // Outgoing: the MOC (60 s) and Y's MTC to X (20 s); incoming: X's MTC (30 s).
    expect([d.totalOutgoingCallDuration, d.avgOutgoingCallDuration, d.totalIncomingCallDuration, d.avgIncomingCallDuration]).toEqual([80, 40, 30, 30]);
    expect(d.topIncomingCallContacts).toEqual([{ number: 'Y', count: 1 }]);
    expect(d.hourlyCallActivity[23].count).toBe(1);
  });

  it('orders the four tables and sorts missing times last', () => {
    const t = rankingTables(stats);
    // Equal calls and durations keep the order of first appearance.
    expect(t.leastCalls.map((s) => s.number)).toEqual(['X', 'Y']);
    expect(t.mostSms[0].number).toBe('X');
    const withMissing = [...stats, { ...of('Z'), number: 'none', firstSeen: null }];
    expect(sortRanking(withMissing, 'firstSeen', 'asc').at(-1)?.number).toBe('none');
    expect(sortRanking(withMissing, 'firstSeen', 'desc').at(-1)?.number).toBe('none');
  });

  it.each([
    // With a tab the figures are that file's records only.
    ['a tab over three selected files', 'f2', 3, 'Activity Ranking Explorer for: Case File 2'],
    ['three selected files, no tab', null, 3, 'Activity Ranking Explorer (Across 3 Files)'],
    ['one selected file, no tab', null, 1, 'Activity Ranking Explorer for: Case File 1'],
    ['a tab whose file is gone', 'gone', 3, 'Activity Ranking Explorer'],
  ] as const)('titles the files its figures count: %s', (_case, tab, selected, title) => {
    const file = (id: string, sourceName: string): CdrFile => ({ id, name: `${id}.xlsx`, sourceName, records: [], headers: [] });
    const files = [file('f1', 'Case File 1'), file('f2', 'Case File 2'), file('f3', 'Case File 3')];
    expect(rankingTitle(files, tab, files.slice(0, selected))).toBe(title);
  });
});

const fp = (over: Partial<BehavioralFingerprint> = {}): BehavioralFingerprint => ({
  number: 'A', totalInteractions: 20, hourlyActivity: Array.from({ length: 24 }, (_, h) => ({ name: `${h}`, count: h % 3 })),
  dailyActivity: Array.from({ length: 7 }, (_, d) => ({ name: `${d}`, count: d + 1 })), avgCallDurationSeconds: 60, callDirectionality: 'outgoing',
  smsDirectionality: 'balanced', topTowers: [{ towerId: '1200-1', count: 3, address: '' }], primaryActivityFocus: 'call', dominantTimeSlot: 'night', ...over,
});

describe('behavioural similarity', () => {
  it.each([
    ['identical, enough interactions', fp(), fp({ number: 'B' }), 95, 8],
    ['identical, 9 interactions on one side', fp(), fp({ number: 'B', totalInteractions: 9 }), 66.5, 9],
  ])('%s', (_n, a, b, score, components) => {
    const r = calculateBehavioralSimilarity(a, b);
    expect(r.overallSimilarityScore).toBe(score);
    expect(r.similarityComponents).toHaveLength(components);
  });

  it('scores the slot, towers and vectors as the components say', () => {
    const r = calculateBehavioralSimilarity(fp(), fp({ number: 'B', dominantTimeSlot: 'varied', topTowers: [] }));
    expect(r.similarityComponents.find((c) => c.metricName === 'Dominant Time Slot')?.score).toBe(0.3);
    expect(towerOverlapScore([], [])).toBe(1);
    expect(towerOverlapScore([{ towerId: 'a' }], [])).toBe(0);
    expect(towerOverlapScore([{ towerId: 'a' }, { towerId: 'b' }], [{ towerId: 'b' }, { towerId: 'c' }])).toBeCloseTo(1 / 3);
    expect(cosineSimilarity([1, 0], [1, 0])).toBe(1);
    expect([cosineSimilarity([1], [1, 2]), cosineSimilarity([], []), cosineSimilarity([0, 0], [1, 1])]).toEqual([0, 0, 0]);
    expect([similarityBand(95), similarityBand(66.5), similarityBand(10)]).toEqual([
      'Potential Behavioral Link Detected', 'Moderate Behavioral Similarity', 'Low Behavioral Similarity']);
  });
});

describe('device and SIM swaps', () => {
  const t = (h: number) => new Date(2026, 2, 6, h);
  const sim = (id: string, imeis: string[], changes: number, first: Date | null): SimCardAnalyticsEntry => ({
    simIdentifier: id, type: 'IMSI', recordCount: 3, firstSeenOverall: first, lastSeenOverall: first,
    associatedImeis: imeis.map((imei) => ({ imei, count: 1, firstSeen: first, lastSeen: first })),
    imeiChangeHistory: Array.from({ length: changes }, (_, k) => ({ timestamp: t(k), previousImei: k % 2 ? 'i2' : 'i1', newImei: k % 2 ? 'i1' : 'i2', recordId: `r${k}` })),
  });

  it('lists a SIM used in i1, i2 and i1 again with two IMEIs and two changes, and drops single-handset SIMs', () => {
    const sims = swappingSims([sim('s1', ['i1', 'i2'], 2, t(9)), sim('s2', ['i1'], 0, t(8)), sim('s3', ['i3', 'i4'], 1, null)]);
    expect(sims.map((s) => s.simIdentifier)).toEqual(['s1', 's3']);
    expect(swapSummary(sims, [])).toEqual({ swappingSims: 2, swappingDevices: 0, totalSwaps: 3, avgImeisPerSim: '2.0' });
    expect(sortSims(sims, { key: 'firstSeenOverall', dir: 'asc' }).map((s) => s.simIdentifier)).toEqual(['s1', 's3']);
    expect(sortSims(sims, { key: 'firstSeenOverall', dir: 'desc' }).map((s) => s.simIdentifier)).toEqual(['s1', 's3']);
    // No changes: the separator and the change header, nothing after.
    expect(simDetailRows(sim('s2', ['i1'], 0, null)).slice(1)).toEqual([['---', '---', '---', '---'], ['IMEI Change Timestamp', 'Previous IMEI', 'New IMEI', 'Record ID']]);
  });
});

describe('same number over CDRs', () => {
  const records = [
    cdr('01711223344', '8801713667788', 'MOC', '60', 21, { LACSTARTA: '00131' }), cdr('8801713667788', '8801711223344', 'MTC', '60', 21),
    cdr('8801799000000', '8801555000000', 'MOC'),
  ];
  it('runs the shared detection on APARTY/BPARTY with an exact trimmed LAC', () => {
    const all = detectSameNumberABParty(records, CDR_SAME_NUMBER_FIELDS);
    expect(all.map((e) => e.number).sort()).toEqual(['8801711223344', '8801713667788']);
    expect(filterSameNumberScope(records, { ...CDR_SAME_NUMBER_FIELDS, placeValues: ['131', ''] })).toHaveLength(0);
    expect(filterSameNumberScope(records, { ...CDR_SAME_NUMBER_FIELDS, placeValues: [' 00131 ', ''] })).toHaveLength(1);
    expect(CDR_SAME_NUMBER_VIEW.pdfFileName('', '')).toBe('cdr_investigation_report_all_all.pdf');
    expect(CDR_SAME_NUMBER_VIEW.recordsCsvName(all[0])).toMatch(/^cdr_same_number_records_\d+\.csv$/);
  });
});

import { describe, expect, it } from 'vitest';
import { runToEnd, type CdrRecord, type LocationTimelineEntry } from '../cdr';
import { filterTimeline, groupAt, groupOffsets, groupTimeline, sortStepsByTime, timelineEventSteps, timelineParties, timeSpanText } from './advancedTimeline';
import type { SmsRecord } from '../sms';
import { communicationPatternSteps, filterPatterns, findClusters, frequencyOf, readMinimum, type CommunicationPattern } from './communicationPatterns';
import { csvPartsSteps, exportBaseName, jsonPartsSteps, plannedFiles, readExportHistory, recordExport } from './batchExport';
import { parseDate } from '../base/dateUtils';
import { buildLocationContactSummaryPrompt, locationContactSteps, suggestNewLocations } from './locationContacts';
import { dominantTimeSlot, identifierType, profileIdentifiers, suspectProfileRows, suspectProfileSteps } from './suspectProfile';
import { dataQualitySteps, filteredIssues, qualityReportJsonSteps, qualityScore } from './dataQuality';
import {
  addCondition, changeField, compileQuery, localInputTime, queryResultSteps, readSavedQueries, removeCondition, type QueryCondition,
} from './queryBuilder';

let seq = 0;
const cdr = (p: Partial<CdrRecord>): CdrRecord => ({
  id: `r${seq++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, START_DTTIME: '2024-01-05 10:00:00', PROVIDER_NAME: 'GP',
  APARTY: '01711000001', BPARTY: '01711000002', CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G', MCCSTARTA: '', MNCSTARTA: '',
  LACSTARTA: '1', CISTARTA: '1', IMEI: '', IMSI: '', ADDRESS: '', ...p,
}) as CdrRecord;
const sms = (p: Partial<SmsRecord>): SmsRecord => ({ id: `s${seq++}`, sourceFileId: 'g', fileName: 'g.xlsx', rowIndex: 2, Content: 'x', ...p });

describe('data quality rules', () => {
  const issuesOf = (r: Partial<CdrRecord>) => runToEnd(dataQualitySteps([cdr(r)])).issues.map((x) => `${x.id}:${x.severity}`);
  it.each([
    ['a clean record', {}, []],
    ['+88 then 017 and eight digits', { APARTY: '+8801712345678' }, []],
    ['eleven digits starting 012', { APARTY: '01212345678' }, ['invalid_aparty_0:warning']],
    ['missing A party and usage type', { APARTY: ' ', USAGE_TYPE: '' }, ['missing_APARTY_0:error', 'missing_USAGE_TYPE_0:error']],
    ['missing B party', { BPARTY: '' }, ['missing_BPARTY_0:warning']],
    ['an unreadable date', { START_DTTIME: 'yesterday-ish' }, ['invalid_date_0:error']],
    ['a negative duration', { CALL_DURATION: '-5' }, ['invalid_duration_0:warning']],
    ['36,000 s is no outlier', { CALL_DURATION: '36000' }, []],
    ['36,001 s is', { CALL_DURATION: '36001' }, ['outlier_0:info']],
    ['MOC with a duration', { USAGE_TYPE: 'MOC', CALL_DURATION: '60' }, []],
    ['SMSMO with a duration', { USAGE_TYPE: 'SMSMO', CALL_DURATION: '5' }, ['inconsistent_0:info']],
  ])('%s', (_name, r, expected) => {
    expect(issuesOf(r)).toEqual(expected);
  });

  it('describes an outlier in hours and counts a two-error record once', () => {
    const report = runToEnd(dataQualitySteps([cdr({ CALL_DURATION: '36001' }), cdr({ APARTY: '', USAGE_TYPE: '' }), cdr({})]));
    expect(report.issues[0].description).toBe('Unusually long call duration: 36001 seconds (10 hours)');
    expect(report.invalidRecords).toBe(1);
    expect(report.validRecords).toBe(2);
    expect(report.statistics.missingFields).toEqual({ APARTY: 1, USAGE_TYPE: 1 });
    // 100 - 2/3*50 - 0 - 3/3*2
    expect(report.qualityScore).toBe(64.7);
  });

  it('reports the second of two identical records as a duplicate of index 0', () => {
    const report = runToEnd(dataQualitySteps([cdr({}), cdr({ USAGE_TYPE: 'MTC' }), cdr({ CALL_DURATION: '61' })]));
    expect(report.issues.map((x) => [x.id, x.description])).toEqual([['duplicate_1', 'Potential duplicate record (matches record at index 0)']]);
    expect(report.statistics.duplicates).toBe(1);
  });

  it('counts every issue but keeps only the first of each kind, and the export writes them all', () => {
    const records = Array.from({ length: 12 }, (_, i) => cdr({ BPARTY: '', CALL_DURATION: String(40_000 + i) }));
    const report = runToEnd(dataQualitySteps(records, 5));
    expect(report.totalIssues).toBe(24);
    expect(report.issues).toHaveLength(10);
    expect(filteredIssues(report, { severity: 'info', type: 'all' })).toMatchObject({ total: 12 });
    expect(filteredIssues(report, { severity: 'info', type: 'all' }).shown).toHaveLength(5);
    const parts: string[] = [];
    runToEnd(qualityReportJsonSteps(records, report, parts));
    const json = JSON.parse(parts.join(''));
    expect(json.issues).toHaveLength(24);
    expect(json.qualityScore).toBe(report.qualityScore);
    expect(json.statistics.outliers).toBe(12);
  });

  it('clamps the score', () => {
    expect(qualityScore(1, 5, 0, 5)).toBe(0);
    expect(qualityScore(0, 0, 0, 0)).toBe(100);
  });
});

describe('query conditions', () => {
  const cond = (field: string, operator: string, value: string, logic?: 'AND' | 'OR', value2?: string): QueryCondition => ({
    id: `${field}${operator}${value}`, field, operator, value, ...(value2 !== undefined ? { value2 } : {}), ...(logic ? { logic } : {}),
  });
  const match = (conds: QueryCondition[], p: Partial<CdrRecord>) => compileQuery(conds)(cdr(p));

  it('combines strictly left to right: A OR B AND C is (A OR B) AND C', () => {
    const q = [cond('APARTY', 'equals', 'x'), cond('BPARTY', 'equals', 'y', 'OR'), cond('USAGE_TYPE', 'equals', 'moc', 'AND')];
    expect(match(q, { APARTY: 'x', BPARTY: 'n', USAGE_TYPE: 'MTC' })).toBe(false);
    expect(match(q, { APARTY: 'n', BPARTY: 'y', USAGE_TYPE: 'MOC' })).toBe(true);
    expect(match(q, { APARTY: 'n', BPARTY: 'n', USAGE_TYPE: 'MOC' })).toBe(false);
  });

  it.each([
    ['in matches a whole item', cond('BPARTY', 'in', '017, 018'), { BPARTY: '018' }, true],
    ['in never matches a containing value', cond('BPARTY', 'in', '017, 018'), { BPARTY: '01811' }, false],
    ['text is compared case-blind', cond('USAGE_TYPE', 'startsWith', 'sms'), { USAGE_TYPE: 'SMSMO' }, true],
    ['ends with', cond('APARTY', 'endsWith', '001'), {}, true],
    ['between with reversed bounds', cond('CALL_DURATION', 'between', '100', undefined, '10'), { CALL_DURATION: '50' }, true],
    ['between without a second bound is the first', cond('CALL_DURATION', 'between', '50', undefined, ''), { CALL_DURATION: '50' }, true],
    ['greater than', cond('CALL_DURATION', 'greaterThan', '60'), { CALL_DURATION: '60' }, false],
    ['number equals is text equality', cond('CALL_DURATION', 'equals', '60'), { CALL_DURATION: '60.0' }, false],
    ['after a local time', cond('START_DTTIME', 'greaterThan', '2024-01-05T09:59'), {}, true],
    ['before a local time', cond('START_DTTIME', 'lessThan', '2024-01-05T09:59'), {}, false],
    ['an unreadable time never matches after', cond('START_DTTIME', 'greaterThan', '2024-01-05T09:59'), { START_DTTIME: 'garbage' }, false],
    ['a condition without value matches', cond('APARTY', 'equals', ''), { APARTY: 'zzz' }, true],
  ])('%s', (_n, c, r, expected) => {
    expect(match([c], r)).toBe(expected);
  });

  it('reads the date input as local time, with no date parsing of texts', () => {
    expect(localInputTime('2024-01-05T10:00')).toBe(new Date(2024, 0, 5, 10, 0).getTime());
    expect(localInputTime('05/01/2024')).toBeNaN();
  });

  it('keeps store order in the results and edits conditions as the builder does', () => {
    const records = [cdr({ APARTY: 'b' }), cdr({ APARTY: 'a' }), cdr({ APARTY: 'b' })];
    expect(runToEnd(queryResultSteps(records, [cond('APARTY', 'equals', 'b')]))).toEqual([records[0], records[2]]);
    let list = addCondition(addCondition([]));
    expect(list.map((c) => c.logic)).toEqual([undefined, 'AND']);
    expect(list[0].id).toMatch(/^cond_\d+_[0-9a-z]{9}$/);
    list = changeField(list.map((c) => ({ ...c, operator: 'in', value: 'x' })), list[1].id, 'CALL_DURATION');
    expect(list[1]).toMatchObject({ field: 'CALL_DURATION', operator: 'equals', value: '' });
    list = removeCondition(list, list[0].id);
    expect(list).toHaveLength(1);
    expect(list[0].logic).toBeUndefined();
  });

  it('reads an unreadable saved list as empty', () => {
    const store = new Map<string, string>([['savedQueries', '{not json']]);
    const storage = { getItem: (k: string) => store.get(k) ?? null } as Storage;
    expect(readSavedQueries(storage)).toEqual([]);
    store.set('savedQueries', JSON.stringify([{ id: 'q', name: 'n', conditions: [] }, 5]));
    expect(readSavedQueries(storage).map((q) => q.id)).toEqual(['q']);
  });
});

describe('communication patterns', () => {
  const patternsOf = (c: CdrRecord[], s: SmsRecord[] = []) => runToEnd(communicationPatternSteps(c, s));

  it('joins calls and SMS of both directions into one pair, an SMS-typed CDR counting as an SMS', () => {
    const calls = [1, 2, 3].map((i) => cdr({ APARTY: 'A', BPARTY: 'B', CALL_DURATION: String(i * 10), START_DTTIME: `2024-01-0${i} 10:00:00` }));
    const texts = [sms({ Initiator: 'B', Recipient: 'A', Timestamp: '2024-01-04 10:00:00' }), sms({ Initiator: ' B ', Recipient: 'A' })];
    const [p, ...rest] = patternsOf([...calls, cdr({ APARTY: 'C', BPARTY: 'D', USAGE_TYPE: 'SMSMO' }), cdr({ APARTY: 'C', BPARTY: ' ' })], texts);
    expect(p).toMatchObject({ aparty: 'A', bparty: 'B', callCount: 3, smsCount: 2, totalInteractions: 5, totalCallDuration: 60, avgCallDuration: 20 });
    expect(p.lastContact! - p.firstContact!).toBe(3 * 86_400_000);
    expect(p.communicationFrequency).toBe('daily');
    expect(rest.map((x) => [x.aparty, x.bparty, x.callCount, x.smsCount])).toEqual([['C', 'D', 0, 1]]);
  });

  it.each([
    ['no readable time', 1, null, null, 'occasional'],
    ['two on one day', 2, 0, 3_600_000, 'daily'],
    ['one a week', 5, 0, 35 * 86_400_000, 'weekly'],
    ['one a month', 1, 0, 30 * 86_400_000, 'monthly'],
    ['rarer', 1, 0, 31 * 86_400_000, 'occasional'],
  ])('frequency: %s', (_n, total, first, last, expected) => {
    expect(frequencyOf(total, first, last)).toBe(expected);
  });

  it('gives a pair without readable times no contact times at all', () => {
    const [p] = patternsOf([cdr({ APARTY: 'A', BPARTY: 'B', START_DTTIME: 'none' })]);
    expect([p.firstContact, p.lastContact, p.communicationFrequency]).toEqual([null, null, 'occasional']);
  });

  it('grades strength and filters by minimum', () => {
    // Calls a minute apart: each its own call (rows at one time with one duration are one row delivered twice).
    const many = (n: number, b: string) => Array.from({ length: n }, (_, i) => cdr({ APARTY: 'X', BPARTY: b, START_DTTIME: `2024-01-05 ${String(10 + Math.floor(i / 60)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00` }));
    const list = patternsOf([...many(50, 'S'), ...many(10, 'M'), ...many(9, 'W')]);
    expect(list.map((p) => p.relationshipStrength)).toEqual(['strong', 'moderate', 'weak']);
    expect(filterPatterns(list, { minInteractions: 10, strength: 'all', frequency: 'all' })).toHaveLength(2);
    expect(readMinimum('abc')).toBe(1);
    expect(readMinimum('0')).toBe(1);
  });

  const pat = (a: string, b: string, total = 1) => ({ aparty: a, bparty: b, totalInteractions: total }) as CommunicationPattern;
  it('finds a clique and a chain', () => {
    const clusters = findClusters([pat('A', 'B', 2), pat('B', 'C', 3), pat('D', 'E', 1)]);
    expect(clusters.map((c) => [c.id, c.members.sort(), c.clusterType, c.totalInteractions])).toEqual([
      ['cluster_0', ['A', 'B', 'C'], 'clique', 5], ['cluster_1', ['D', 'E'], 'chain', 1],
    ]);
  });

  it('walks a chain of 100,000 numbers without overflowing', () => {
    const chain = Array.from({ length: 100_000 }, (_, i) => pat(`n${i}`, `n${i + 1}`));
    const [c] = findClusters(chain);
    expect(c.members).toHaveLength(100_001);
    expect(c.clusterType).toBe('hub');
    expect(c.totalInteractions).toBe(100_000);
  });
});

describe('batch export files', () => {
  const rows = [{ a: 0, b: false }, { b: 'x', c: null }, { a: '0', d: undefined, e: { k: 1 } }];

  it('writes the union of keys in first-seen order, zeros and false as values, only null or absent empty', () => {
    const parts: BlobPart[] = [];
    runToEnd(csvPartsSteps(rows, parts));
    expect(parts.join('')).toBe('a,b,c,d,e\r\n0,false,,,\r\n,x,,,\r\n0,,,,"{""k"":1}"\r\n');
  });

  it('builds large files in chunks and pretty JSON as JSON.stringify writes it', () => {
    const many = Array.from({ length: 12_001 }, (_, i) => ({ n: i, t: `v${i}` }));
    const csv: BlobPart[] = [];
    runToEnd(csvPartsSteps(many, csv));
    expect(csv).toHaveLength(1 + 3);
    const json: BlobPart[] = [];
    runToEnd(jsonPartsSteps(many, json));
    expect(json.join('')).toBe(JSON.stringify(many, null, 2));
    const empty: BlobPart[] = [];
    runToEnd(jsonPartsSteps([], empty));
    expect(empty.join('')).toBe('[]');
  });

  it('names files by the file-safe rule and orders them source by source', () => {
    const day = new Date(Date.UTC(2024, 0, 5, 23, 30));
    expect(exportBaseName('LAC/Cell Data', day)).toBe('lac_cell_data_2024-01-05');
    expect(exportBaseName('CDR Data', day)).toBe('cdr_data_2024-01-05');
    expect(plannedFiles(['cdr', 'sms'], ['csv', 'json'])).toEqual([
      { source: 'cdr', format: 'csv' }, { source: 'cdr', format: 'json' }, { source: 'sms', format: 'csv' }, { source: 'sms', format: 'json' },
    ]);
  });

  it('keeps the 20 newest history entries and reads a broken value as empty', () => {
    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => store.set(k, v) } as unknown as Storage;
    for (let i = 0; i < 21; i++) recordExport({ timestamp: `t${i}`, sources: ['cdr'], formats: ['csv'] }, storage);
    const list = readExportHistory(storage);
    expect(list).toHaveLength(20);
    expect([list[0].timestamp, list[19].timestamp]).toEqual(['t20', 't1']);
    store.set('exportHistory', 'nope');
    expect(readExportHistory(storage)).toEqual([]);
  });
});

describe('suspect profile', () => {
  const rec = (p: Partial<CdrRecord>) => cdr({ IMEI: '356789101234560', LACSTARTA: '1200', CISTARTA: '14845', ADDRESS: '', ...p });
  const X = '8801711223344';
  const records = [
    rec({ APARTY: X, BPARTY: 'B1', USAGE_TYPE: 'MOC', CALL_DURATION: '30', START_DTTIME: '2026-03-08 09:00:00', ADDRESS: 'Kumarpara' }),
    rec({ APARTY: 'B2', BPARTY: X, USAGE_TYPE: 'MOC', CALL_DURATION: '20', START_DTTIME: '2026-03-08 09:30:00', IMEI: '352468091357920' }),
    rec({ APARTY: X, BPARTY: 'B1', USAGE_TYPE: 'SMSMO', CALL_DURATION: '0', START_DTTIME: '2026-03-09 20:00:00', fileName: 'other.xlsx' }),
    rec({ APARTY: X, BPARTY: 'B3', USAGE_TYPE: 'MTC', CALL_DURATION: 'x', START_DTTIME: 'none', LACSTARTA: '', IMEI: '' }),
    rec({ APARTY: 'Z', BPARTY: 'Y' }),
  ];

  it.each([
    ['356789101234560', 'IMEI'], ['8801711223344', 'Number'], ['+880171122334', 'Number'], ['1234567890123', 'Number'],
  ])('reads %s as %s', (id, type) => {
    expect(identifierType(id)).toBe(type);
  });

  it('profiles a number from both sides', () => {
    const p = runToEnd(suspectProfileSteps(records, X))!;
    expect(p.general).toMatchObject({ totalRecords: 4, sourceFiles: ['f.xlsx', 'other.xlsx'], firstSeen: '08/03/2026 09:00:00', lastSeen: '09/03/2026 20:00:00' });
    expect(p.communicationStats).toEqual({
      outgoingCalls: 1, incomingCalls: 2, totalCallDuration: 50, outgoingSms: 1, incomingSms: 0, uniqueCallContacts: 3, uniqueSmsContacts: 1,
    });
    // The second handset belongs to B2, who called the number: no association.
    expect(p.deviceAssociations.associatedEntities).toEqual(['356789101234560']);
    expect(p.activityPatterns.hourlyActivity).toEqual([{ hour: '09:00', interactions: 2 }, { hour: '20:00', interactions: 1 }]);
    expect(p.activityPatterns.dominantTimeSlot).toBe('morning');
    expect(p.locationInsights.topTowers).toEqual([{ towerId: '1200-14845', count: 3, address: 'Kumarpara' }]);
    const csv = suspectProfileRows(p);
    expect(csv[0]).toEqual(['Category', 'Metric', 'Value']);
    expect(csv).toContainEqual(['Location Insights', 'Top Towers', '1200-14845 (3 records)']);
    expect(csv).toContainEqual(['Activity Patterns', 'Top Hourly Activity', '09:00 (2 interactions); 20:00 (1 interactions)']);
  });

  it('profiles a handset by its own rows, directions from the usage type', () => {
    const p = runToEnd(suspectProfileSteps(records, '356789101234560'))!;
    expect(p.type).toBe('IMEI');
    expect(p.general.totalRecords).toBe(3);
    expect(p.communicationStats).toMatchObject({ outgoingCalls: 2, incomingCalls: 0, outgoingSms: 1 });
    expect(p.deviceAssociations.associatedEntities).toEqual([X, 'Z']);
    expect(runToEnd(suspectProfileSteps(records, '999'))).toBeNull();
  });

  it('gives "night" without a timed record and ties to the later slot', () => {
    const hours = new Array(24).fill(0);
    expect(dominantTimeSlot(hours)).toBe('night');
    hours[9] = 2;
    hours[13] = 2;
    expect(dominantTimeSlot(hours)).toBe('afternoon');
  });

  it('lists identifiers in code-unit order', () => {
    expect(profileIdentifiers([rec({ APARTY: 'b', BPARTY: 'B', IMEI: '' }), rec({ APARTY: 'a', BPARTY: '', IMEI: '1' })])).toEqual(['1', 'B', 'a', 'b']);
  });
});

describe('location contacts', () => {
  const T = 'T';
  const at = (tower: string, b: string, time: string, duration = '10') => {
    const [lac, ci] = tower.split('-');
    return cdr({ APARTY: T, BPARTY: b, LACSTARTA: lac, CISTARTA: ci, START_DTTIME: time, CALL_DURATION: duration, ADDRESS: `Addr ${tower}` });
  };
  const home = [1, 2, 3, 4, 1, 2, 3, 4].map((d) => at('1-1', d % 2 ? 'H1' : 'H2', `2026-03-0${d} 10:00:00`));
  const table = [
    ...home,
    at('2-2', 'X', '2026-03-02 12:00:00'), // before the last home activity
    at('2-2', 'H1', '2026-03-05 09:00:00'),
    at('2-2', 'N1', '2026-03-05 10:00:00', '30'),
    at('2-2', 'N1', '2026-03-06 10:00:00', 'bad'),
    at('2-2', '', '2026-03-06 11:00:00'),
    at('3-3', 'N2', '2026-03-07 10:00:00'),
    cdr({ APARTY: 'other', LACSTARTA: '9', CISTARTA: '9' }),
  ];

  it('suggests the towers used after the last home activity only', () => {
    const r = suggestNewLocations(table, T);
    expect(r.ok && r.suggestions.map((s) => [s.towerId, s.recordCount, s.address])).toEqual([['2-2', 4, 'Addr 2-2'], ['3-3', 1, 'Addr 3-3']]);
    expect(r.ok && r.suggestions[0].firstSeen).toBe(parseDate('2026-03-05 09:00:00')!.getTime());
    expect(suggestNewLocations(home, T)).toEqual({ ok: true, suggestions: [] });
    expect(suggestNewLocations(table, 'nobody')).toEqual({ ok: false, error: 'No location data found for this target.' });
  });

  it('splits the contacts at the new tower into new and maintained', () => {
    const r = suggestNewLocations(table, T);
    if (!r.ok) throw new Error(r.error);
    const a = runToEnd(locationContactSteps(table, T, r.suggestions[0]));
    expect(a.homeTowersIdentified).toEqual(['1-1', '2-2']);
    expect([...a.homeContactsIdentified].sort()).toEqual(['H1', 'H2', 'X']);
    expect(a.maintainedHomeContacts.map((c) => c.contactNumber)).toEqual(['H1']);
    expect(a.newContactsMade).toEqual([{
      contactNumber: 'N1', callCountInNewLocation: 2, totalDurationInNewLocation: 30, associatedNewLocationTowers: ['2-2'],
      firstCallTimestampInNewLocation: parseDate('2026-03-05 10:00:00')!.getTime(), lastCallTimestampInNewLocation: parseDate('2026-03-06 10:00:00')!.getTime(),
    }]);
    // A plain day reads as midnight UTC.
    expect(runToEnd(locationContactSteps(table, T, r.suggestions[0], '2026-03-06')).newContactsMade).toEqual([]);
    expect(runToEnd(locationContactSteps(table, T, r.suggestions[0], '2026-03-04')).newContactsMade).toHaveLength(1);
  });

  it('writes the summary prompt with its lines', () => {
    const r = suggestNewLocations(table, T);
    if (!r.ok) throw new Error(r.error);
    const prompt = buildLocationContactSummaryPrompt(runToEnd(locationContactSteps(table, T, r.suggestions[1])));
    expect(prompt).toContain('Target MSISDN: T\n');
    expect(prompt).toContain('New Location Tower: 3-3\n');
    expect(prompt).toContain('Top New Contact (by interaction count): N2\n');
    expect(prompt).toContain('Top Maintained Contact (by interaction count): N/A\n');
  });
});

describe('advanced timeline', () => {
  const entry = (id: string, aparty: string, time: string, p: Partial<LocationTimelineEntry> = {}) =>
    ({ id, timestamp: parseDate(time)!, aparty, bparty: 'B', usageType: 'MOC', locationId: '1200-14845', ...p }) as LocationTimelineEntry;
  const src = {
    cdr: [entry('c2', 'X', '2026-03-07 21:57:00'), entry('c1', 'X', '2026-03-06 10:02:00', { usageType: '', bparty: '' })],
    sms: [sms({ Initiator: 'X', Recipient: 'Y', Timestamp: '2026-03-07 08:00:00', OriginalDirection: 'Outgoing' }), sms({ Initiator: 'Y', Recipient: 'X', Timestamp: 'bad' }),
      sms({ Initiator: '', Recipient: 'Y', Timestamp: '2026-03-07 08:00:00' })],
    ipdr: [{ id: 'i1', sourceFileId: 'i', fileName: 'i', rowIndex: 2, msisdn: 'X', startTime: '2026-03-07 23:59:30', serverIP: '10.0.0.1' },
      { id: 'i2', sourceFileId: 'i', fileName: 'i', rowIndex: 3, msisdn: 'Z', startTime: '2026-03-07 23:59:59.500', url: 'example.org', applicationType: 'Web' }],
  };
  const all = runToEnd(timelineEventSteps(src));
  const types = new Set(['cdr', 'sms', 'ipdr', 'lac'] as const);

  it('puts the LAC/cell records on the timeline, each subscriber\'s presence at its cell', () => {
    const lac = [
      { id: 'l1', sourceFileId: 'l', fileName: 'l', rowIndex: 2, MSISDN: 'X', OTHER_PARTY_NUMBER: 'Y', USAGE_TYPE: 'MOC', LAC: '1200', CELL_ID: '14845', DATE_TIME: '2026-03-07 21:57:00', ADDRESS: 'Kumarpara' },
      { id: 'l2', sourceFileId: 'l', fileName: 'l', rowIndex: 3, MSISDN: 'W', USAGE_TYPE: 'GPRS', LAC: '1200', CELL_ID: '14845', DATE_TIME: '2026-03-07 22:00:00' },
      { id: 'l3', sourceFileId: 'l', fileName: 'l', rowIndex: 4, MSISDN: '', USAGE_TYPE: 'MOC', DATE_TIME: '2026-03-07 22:00:00' },
    ];
    const withLac = runToEnd(timelineEventSteps({ ...src, lac }));
    const onlyLac = filterTimeline(withLac, { types: new Set(['lac'] as const), parties: new Set(), startDay: '', endDay: '' });
    expect(onlyLac.map((e) => [e.id, e.title, e.description, e.aparty, e.location])).toEqual([
      ['lac-l1', 'LAC: MOC', 'X → Y at 1200-14845 (Kumarpara)', 'X', '1200-14845'], ['lac-l2', 'LAC: GPRS', 'W at 1200-14845', 'W', '1200-14845'],
    ]);
    expect(withLac).toHaveLength(all.length + 2);
    expect(timelineParties({ ...src, lac })).toEqual(['W', 'X', 'Y', 'Z']);
  });

  it('merges the sources oldest first with each producer\'s texts', () => {
    expect(all.map((e) => [e.id, e.title, e.description])).toEqual([
      ['cdr-c1', 'CDR: Call', 'X → N/A'], ['sms-' + src.sms[0].id, 'SMS: Outgoing', 'X → Y'], ['cdr-c2', 'CDR: MOC', 'X → B'],
      ['ipdr-i1', 'IPDR: Browsing', 'X - 10.0.0.1'], ['ipdr-i2', 'IPDR: Web', 'Z - example.org'],
    ]);
    expect(timelineParties(src)).toEqual(['X', 'Y', 'Z']);
  });

  it('filters by own party, type and whole local days', () => {
    const only = (parties: string[], extra: Partial<Parameters<typeof filterTimeline>[1]> = {}) =>
      filterTimeline(all, { types, parties: new Set(parties), startDay: '', endDay: '', ...extra }).map((e) => e.id);
    expect(only(['Y'])).toEqual([]);
    expect(only([])).toHaveLength(5);
    expect(only([], { types: new Set(['sms', 'ipdr']) })).toEqual(['sms-' + src.sms[0].id, 'ipdr-i1', 'ipdr-i2']);
    expect(only([], { startDay: '2026-03-07', endDay: '2026-03-07' })).toEqual(['sms-' + src.sms[0].id, 'cdr-c2', 'ipdr-i1']);
    expect(timeSpanText(all)).toBe('2 days');
    expect(timeSpanText([])).toBe('N/A');
  });

  it('groups by UTC day, by local hour and by event', () => {
    const day = groupTimeline(all, 1);
    expect([...day.times].map((t) => new Date(t).toISOString())).toEqual(
      [...new Set(all.map((e) => new Date(e.timestamp).toISOString().slice(0, 10)))].map((d) => `${d}T00:00:00.000Z`));
    const hour = groupTimeline(all, 2);
    expect([...hour.times].every((t) => new Date(t).getMinutes() === 0)).toBe(true);
    expect(hour.starts.length).toBe(new Set(all.map((e) => { const d = new Date(e.timestamp); d.setMinutes(0, 0, 0); return d.getTime(); })).size);
    expect(groupTimeline(all, 3).starts.length).toBe(5);
  });

  it('sorts a large shuffled list stably in steps', () => {
    const items = Array.from({ length: 23_456 }, (_, i) => ({ timestamp: (i * 7919) % 1000, i }));
    const sorted = runToEnd(sortStepsByTime([...items]));
    const expected = [...items].sort((a, b) => a.timestamp - b.timestamp);
    expect(sorted.map((x) => x.i)).toEqual(expected.map((x) => x.i));
  });

  it('places a scroll position in its group', () => {
    const offsets = groupOffsets(Int32Array.from([0, 1, 8]), 9);
    expect([...offsets]).toEqual([0, 92, 92 + 12 + 20 + 200 + 20, 92 + 252 + 92]);
    expect([groupAt(offsets, 0), groupAt(offsets, 91.9), groupAt(offsets, 92), groupAt(offsets, 1e9)]).toEqual([0, 0, 1, 2]);
  });
});

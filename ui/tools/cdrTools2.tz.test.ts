import { describe, expect, it } from 'vitest';
import { runToEnd, type CdrRecord } from '../cdr';
import type { SmsRecord } from '../sms';
import { communicationPatternSteps, filterPatterns, findClusters, frequencyOf, readMinimum, type CommunicationPattern } from './communicationPatterns';
import { csvPartsSteps, exportBaseName, jsonPartsSteps, plannedFiles, readExportHistory, recordExport } from './batchExport';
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

  it('joins calls and SMS of both directions into one pair, an SMS-typed CDR counting as a call', () => {
    const calls = [1, 2, 3].map((i) => cdr({ APARTY: 'A', BPARTY: 'B', CALL_DURATION: String(i * 10), START_DTTIME: `2024-01-0${i} 10:00:00` }));
    const texts = [sms({ Initiator: 'B', Recipient: 'A', Timestamp: '2024-01-04 10:00:00' }), sms({ Initiator: ' B ', Recipient: 'A' })];
    const [p, ...rest] = patternsOf([...calls, cdr({ APARTY: 'C', BPARTY: 'D', USAGE_TYPE: 'SMSMO' }), cdr({ APARTY: 'C', BPARTY: ' ' })], texts);
    expect(p).toMatchObject({ aparty: 'A', bparty: 'B', callCount: 3, smsCount: 2, totalInteractions: 5, totalCallDuration: 60, avgCallDuration: 20 });
    expect(p.lastContact! - p.firstContact!).toBe(3 * 86_400_000);
    expect(p.communicationFrequency).toBe('daily');
    expect(rest.map((x) => [x.aparty, x.bparty, x.callCount])).toEqual([['C', 'D', 1]]);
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
    const many = (n: number, b: string) => Array.from({ length: n }, () => cdr({ APARTY: 'X', BPARTY: b }));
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

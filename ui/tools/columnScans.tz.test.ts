import { describe, expect, it } from 'vitest';
import {
  carryOverRecords, filterCdrRecordsTimed, freshCdrFilterState, listColumnsOf, listColumnsReadySteps, pickListColumns, recordColumns, type CdrFile,
  type CdrRecord, type LocationTimelineEntry,
} from '../cdr';
import { inProcessWorker, type WorkerAnswer } from '../base/testing/inProcessWorkers';
import { parseDate } from '../base/dateUtils';
import type { IpdrRecord } from '../ipdr';
import { mergedOf, timelineEventSteps, timelineViewSteps, type TimelineFilter, type TimelineSources } from './advancedTimeline';
import { dataQualitySteps, KEPT_PER_KIND, qualityReportOf, type DataQualityReport } from './dataQuality';
import { CDR_SAME_NUMBER_FIELDS } from './cdrSameNumber';
import { buildTowerIndex, lookupTower, type SameNumberOptions, type LacRecord, type TowerRecord } from '../location';
import { recordSameNumberScan as scanSameNumbers } from '../location/testing/sameNumberRecords';
import { computeActivityStats, rankingTables } from './activityRanking';
import {
  activityRequest, activityStatsOf, activityStatsOnWorker, ColumnScanCancelled, dataQualityOnWorker, patternRequest, patternRowSteps, qualityRequest, runColumnScan,
  runColumnScanHere, sameNumberRequest, sameNumberScanOf, smsPartyColumnSteps, mergedTimelineOnWorker,
} from './columnScanClient';
import {
  answerColumnScan, type ActivityTable, type PatternTable, type QualityTable, type SameNumberTable, type TimelineOrderTable,
} from './columnScans';
import { communicationPatternSteps } from './communicationPatterns';
import { runToEnd } from '../cdr';
import type { SmsRecord } from '../sms';

let seq = 0;
const cdr = (p: Partial<CdrRecord>): CdrRecord => ({
  id: `c${seq++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, START_DTTIME: '2024-01-05 10:00:00', PROVIDER_NAME: 'GP',
  APARTY: '01711000001', BPARTY: '01711000002', CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G', MCCSTARTA: '', MNCSTARTA: '',
  LACSTARTA: '100', CISTARTA: '7', IMEI: '', IMSI: '', ADDRESS: '', ...p,
}) as CdrRecord;

/**
 * A small case with what the rules turn on: numbers written with and without
 * 880 and padded, a number on both sides of one record, blank parties, usage
 * types of every class and none, unreadable durations, blank and padded
 * cells, days around midnight.
 */
function caseRecords(): CdrRecord[] {
  const parties = ['01711000001', '8801711000001', ' 01711000002 ', '01811000003', '+880 1811-000003', '01911000004', '', '123', '01511000005'];
  const usages = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'moc', 'GPRS', ' Voice ', 'CALL_FORWARD', 'SMS'];
  const lacs = ['100', ' 100 ', '200', ''];
  const cells = ['7', '8', ' 7', ''];
  const days = ['2024-01-04 23:59:59', '2024-01-05 00:00:00', '2024-01-05 13:30:00', '2024-01-06 00:00:01', '06/01/2024 08:00:00'];
  const out: CdrRecord[] = [];
  let x = 11;
  const pick = <T,>(a: readonly T[]) => a[(x = (x * 1103515245 + 12345) % 2147483648) % a.length];
  for (let i = 0; i < 600; i++) {
    out.push(cdr({
      APARTY: pick(parties), BPARTY: i % 37 === 0 ? '01711000001' : pick(parties), USAGE_TYPE: pick(usages),
      CALL_DURATION: pick(['60', '0', '12s', '', 'x', '3600']), LACSTARTA: pick(lacs), CISTARTA: pick(cells), START_DTTIME: pick(days),
    }));
  }
  out.push(cdr({ APARTY: '01611000006', BPARTY: '01611000006', USAGE_TYPE: 'MOC' }));
  return out;
}

const sameNumberCases: Array<[string, Partial<SameNumberOptions>]> = [
  ['no place or date', {}],
  ['a LAC', { placeValues: ['100', ''] }],
  ['a padded LAC and a cell', { placeValues: [' 100 ', '7'] }],
  ['a cell alone', { placeValues: ['', '8'] }],
  ['a LAC no record holds', { placeValues: ['999', ''] }],
  ['one day', { dateFrom: '2024-01-05', dateTo: '2024-01-05' }],
  ['from a day on', { dateFrom: '2024-01-06' }],
  ['a place and a day', { placeValues: ['100', ''], dateTo: '2024-01-05' }],
];

describe('same-number detection over the list columns', () => {
  const records = caseRecords();
  it.each(sameNumberCases)('answers as the record scan does: %s', (_name, extra) => {
    const o: SameNumberOptions = { ...CDR_SAME_NUMBER_FIELDS, ...extra };
    const expected = scanSameNumbers(records, o);
    const table = runColumnScanHere(sameNumberRequest(listColumnsOf(records), o)) as SameNumberTable;
    const got = sameNumberScanOf(records, table, o);
    expect(got).toEqual(expected);
    // Same records, not copies: the view's detail and exports read them.
    got.entries.forEach((e, i) => e.records.forEach((r, k) => expect(r).toBe(expected.entries[i].records[k])));
  });

  it('finds numbers in the fixture (the comparison is not of two empty answers)', () => {
    const scan = scanSameNumbers(records, { ...CDR_SAME_NUMBER_FIELDS });
    expect(scan.entries.length).toBeGreaterThan(2);
    expect(scan.entries.some((e) => e.type === 'same_record')).toBe(true);
  });
});

describe('activity statistics over the list columns', () => {
  it('equal the record pass', () => {
    const records = caseRecords();
    const got = activityStatsOf(runColumnScanHere(activityRequest(listColumnsOf(records))) as ActivityTable);
    const expected = computeActivityStats(records);
    expect(expected.length).toBeGreaterThan(3);
    expect(got).toEqual(expected);
    // The tables taken by the worker's orders are those sorted here.
    expect(rankingTables(got)).toEqual(rankingTables(expected));
  });
});

describe('communication patterns over the list columns', () => {
  it('equal the record pass, SMS included', () => {
    const records = caseRecords();
    const numbers = ['01711000001', ' 01711000002', '01811000003', '', '+880 1811-000003', '01511000005 '];
    const sms: SmsRecord[] = Array.from({ length: 300 }, (_, i) => ({
      id: `s${i}`, sourceFileId: 's', fileName: 's.xlsx', rowIndex: i + 2, Content: 'x',
      Initiator: numbers[i % numbers.length], Recipient: numbers[(i * 7 + 3) % numbers.length],
      Timestamp: i % 11 === 0 ? 'not a time' : `2024-01-${String(1 + (i % 28)).padStart(2, '0')} 10:00:00`,
    }));
    const expected = runToEnd(communicationPatternSteps(records, sms));
    const table = runColumnScanHere(patternRequest(listColumnsOf(records), runToEnd(smsPartyColumnSteps(sms)))) as PatternTable;
    expect(expected.length).toBeGreaterThan(5);
    expect(runToEnd(patternRowSteps(table))).toEqual(expected);
  });

  it('count an SMS held in a CDR and in the SMS sheet once, on the worker as on the thread', () => {
    const at = (m: number) => `2024-01-05 10:${String(m).padStart(2, '0')}:00`;
    const sheet = (from: string, to: string, m: number, dir: string): SmsRecord => ({
      id: `s${seq++}`, sourceFileId: 's', fileName: 's.xlsx', rowIndex: 2, Content: 'x', Initiator: from, Recipient: to, Timestamp: at(m),
      OriginalDirection: dir, PrimaryUserInRecord: dir === 'SMSMO' ? from : to, OtherPartyOrServiceInRecord: dir === 'SMSMO' ? to : from,
    });
    const records = [
      // A's SMS to B in A's CDR, in B's CDR 20 seconds later, and in A's SMS sheet.
      cdr({ APARTY: '8801711000001', BPARTY: '01711000002', USAGE_TYPE: 'SMSMO', CALL_DURATION: '0', START_DTTIME: at(1) }),
      cdr({ APARTY: '01711000002', BPARTY: '+8801711000001', USAGE_TYPE: 'SMSMT', CALL_DURATION: '0', START_DTTIME: '2024-01-05 10:01:20' }),
      cdr({ APARTY: '01711000001', BPARTY: '01711000002', START_DTTIME: at(3) }),
    ];
    const texts = [
      sheet('01711000001', '01711000002', 1, 'SMSMO'),
      // B's answer only the sheet holds, and a row without a direction.
      sheet('01711000002', '01711000001', 2, 'SMSMT'),
      { ...sheet('01711000001', '01711000002', 1, ''), OriginalDirection: undefined },
    ];
    const expected = runToEnd(communicationPatternSteps(records, texts));
    expect(expected.map((p) => [p.aparty, p.bparty, p.callCount, p.smsCount])).toEqual([['01711000001', '01711000002', 1, 3]]);
    const table = runColumnScanHere(patternRequest(listColumnsOf(records), runToEnd(smsPartyColumnSteps(texts)))) as PatternTable;
    expect(runToEnd(patternRowSteps(table))).toEqual(expected);
  });

  it('equal the record pass over thousands of pairs (the pair table grows)', () => {
    const records = Array.from({ length: 5000 }, (_, i) => cdr({
      APARTY: `0171${String(i % 7).padStart(7, '0')}`, BPARTY: `0181${String((i * 31) % 2900).padStart(7, '0')}`, CALL_DURATION: String(i % 90),
      START_DTTIME: `2024-01-${String(1 + (i % 28)).padStart(2, '0')} 10:00:00`,
    }));
    const expected = runToEnd(communicationPatternSteps(records, []));
    expect(expected.length).toBeGreaterThan(2048);
    expect(runToEnd(patternRowSteps(runColumnScanHere(patternRequest(listColumnsOf(records), runToEnd(smsPartyColumnSteps([])))) as PatternTable))).toEqual(expected);
  });
});

describe('the store list columns the scans read', () => {
  const file = (id: string, records: CdrRecord[]): CdrFile => ({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records });
  const towers: TowerRecord[] = [
    { id: 't1', lac: '100', ci: '7', latitude: 23.8, longitude: 90.4, address: 'Shapla Bazar' },
    { id: 't2', lac: '200', ci: '8', latitude: 22.3, longitude: 91.7, address: 'Ghat Road' },
  ];
  const index = buildTowerIndex(towers);
  const placed = [(l: unknown, c: unknown) => lookupTower(index, l, c), towers.length] as const;
  const unplaced = [() => undefined, 0] as const;
  it('give the record answers for filtered lists, after a removal, a tower-list change and with two files', () => {
    const a = file('a', caseRecords());
    const b = file('b', caseRecords().map((r) => ({ ...r, sourceFileId: 'b' })));
    // A removal as the store makes it: the kept records take their columns over.
    recordColumns(a.records);
    const at = a.records.map((_, i) => i).filter((i) => i % 5 !== 0);
    const a2 = file('a', at.map((i) => a.records[i]));
    carryOverRecords(a.records, a2.records, Uint32Array.from(at));
    for (const files of [[a, b], [a2, b], [a2]]) {
      for (const [lookup, count] of [unplaced, placed, unplaced]) {
        for (const filter of [freshCdrFilterState(), { ...freshCdrFilterState(), usageTypes: ['MOC', 'SMSMO', 'moc'] }]) {
          const { records } = filterCdrRecordsTimed(files, filter, lookup, count);
          const kept = listColumnsOf(records);
          // The list's columns are those the store kept, equal to reading the list afresh.
          expect(kept).toEqual(listColumnsOf([...records]));
          const o: SameNumberOptions = { ...CDR_SAME_NUMBER_FIELDS, placeValues: ['100', ''] };
          expect(sameNumberScanOf(records, runColumnScanHere(sameNumberRequest(kept, o)) as SameNumberTable, o)).toEqual(scanSameNumbers(records, o));
          expect(activityStatsOf(runColumnScanHere(activityRequest(kept)) as ActivityTable)).toEqual(computeActivityStats(records));
          // One file's tab: its columns picked from the list's by position.
          const at = records.flatMap((r, i) => (r.sourceFileId === 'b' ? [i] : []));
          const tab = at.map((i) => records[i]);
          expect(pickListColumns(kept, at)).toEqual(listColumnsOf([...tab]));
        }
      }
    }
  });
});

/** Answers like the module worker (structured copies, a turn later) and records whether it was ended. */
const fakeWorker = (answer: WorkerAnswer = (q, reply) => answerColumnScan(q, reply, 0)) => inProcessWorker(answer);

describe('the scan worker client', () => {
  const records = caseRecords();
  const o: SameNumberOptions = { ...CDR_SAME_NUMBER_FIELDS };

  it('answers through the worker, reports progress and ends the worker', async () => {
    const w = fakeWorker();
    const progress: number[] = [];
    const t = await runColumnScan(sameNumberRequest(listColumnsOf(records), o), { start: () => w as unknown as Worker, onProgress: (p) => progress.push(p) });
    expect(sameNumberScanOf(records, t as SameNumberTable, o)).toEqual(scanSameNumbers(records, o));
    expect(w.terminated).toBe(true);
  });

  it("ranks one file's part of a store list through the worker, its columns picked from the list's", async () => {
    const files: CdrFile[] = ['a', 'b'].map((id) => ({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records: caseRecords().map((r) => ({ ...r, sourceFileId: id })) }));
    const { records: list } = filterCdrRecordsTimed(files, freshCdrFilterState(), () => undefined, 0);
    const positions = list.flatMap((r, i) => (r.sourceFileId === 'b' ? [i] : []));
    const tab = positions.map((i) => list[i]);
    const w = fakeWorker();
    const got = await activityStatsOnWorker(tab, { list, positions }, { start: () => w as unknown as Worker });
    expect(got).toEqual(computeActivityStats(tab));
    expect(w.terminated).toBe(true);
  });

  it('ends the worker of a cancelled scan and answers nothing, and starts none once cancelled', async () => {
    const started: ReturnType<typeof fakeWorker>[] = [];
    const start = () => {
      const w = fakeWorker(() => {});
      started.push(w);
      return w as unknown as Worker;
    };
    const abort = new AbortController();
    const running = runColumnScan(activityRequest(listColumnsOf(records)), { start, signal: abort.signal });
    abort.abort();
    await expect(running).rejects.toBeInstanceOf(ColumnScanCancelled);
    expect(started).toHaveLength(1);
    expect(started[0].terminated).toBe(true);
    await expect(runColumnScan(activityRequest(listColumnsOf(records)), { start, signal: abort.signal })).rejects.toBeInstanceOf(ColumnScanCancelled);
    expect(started).toHaveLength(1);
  });

  it.each([
    ['an error answer', () => fakeWorker((_q, report) => report({ error: 'bad request' })) as unknown as Worker, 'bad request'],
    ['a worker that cannot start', () => {
      throw new Error('no workers here');
    }, 'no workers here'],
  ])('rejects with %s', async (_name, start, message) => {
    await expect(runColumnScan(activityRequest(listColumnsOf(records)), { start })).rejects.toThrow(message);
  });
});

/** Records with every finding of the quality check: blanks, padding, bad numbers and dates, negative and long durations, repeats, values that are not texts. */
function qualityRecords(): CdrRecord[] {
  const out: CdrRecord[] = [];
  let x = 7;
  const pick = <T,>(a: readonly T[]) => a[((x = (x * 1103515245 + 12345) % 2147483648) >>> 16) % a.length];
  for (let i = 0; i < 900; i++) {
    const r = cdr({
      APARTY: pick(['01711000001', '8801711000001', ' 01711000002 ', '123', '', '  ', '+8801811000003']),
      BPARTY: pick(['01811000003', '', 'abc', '01911000004']),
      START_DTTIME: pick(['2024-01-05 10:00:00', '2024-01-05 10:00:00 ', 'n/a', '', '06/01/2024 08:00:00', '2024-02-30 10:00:00']),
      CALL_DURATION: pick(['60', '0', '-5', '', 'x', '40000', ' 12 ', '3']),
      USAGE_TYPE: pick(['MOC', 'SMSMO', '', 'GPRS', ' voice ', 'SMSMT']),
      PROVIDER_NAME: pick(['GP', '', ' ']),
    });
    const any = r as unknown as Record<string, unknown>;
    if (i % 97 === 0) any.CALL_DURATION = 45000;
    if (i % 89 === 0) delete any.PROVIDER_NAME;
    if (i % 83 === 0) any.id = '';
    out.push(r);
  }
  return out;
}

describe('the data quality check over the list columns', () => {
  const every = (report: DataQualityReport) => new Set(report.issues.map((x) => `${x.type}|${x.severity}|${x.field ?? ''}`)).size;
  it.each([
    ['a list of its own, every issue kept', qualityRecords, KEPT_PER_KIND],
    ['a list of its own, 3 kept per kind', qualityRecords, 3],
    ["the store's list of the same records", () => filterCdrRecordsTimed([{ id: 'q', name: 'q.xlsx', sourceName: 'q', headers: [], records: qualityRecords() }], freshCdrFilterState(), () => undefined, 0).records, 3],
  ] as const)('gives the report of the record check: %s', (_name, make, kept) => {
    const records = make();
    const expected = runToEnd(dataQualitySteps(records, kept));
    const got = qualityReportOf(records, runColumnScanHere(qualityRequest(records, listColumnsOf(records), kept)) as QualityTable);
    // As JSON: the export writes the report's fields in their order.
    expect(JSON.stringify(got)).toBe(JSON.stringify(expected));
    expect(got.statistics.duplicates).toBeGreaterThan(0);
  });

  it('finds every kind of issue in the fixture (the comparison is not of two empty reports)', () => {
    expect(every(runToEnd(dataQualitySteps(qualityRecords(), Infinity)))).toBe(13);
  });

  it('answers through the worker for a list whose columns are read in slices', async () => {
    const records = qualityRecords();
    const w = fakeWorker();
    const progress: number[] = [];
    const got = await dataQualityOnWorker(records, { start: () => w as unknown as Worker, onProgress: (p) => progress.push(p) });
    expect(got).toEqual(runToEnd(dataQualitySteps(records)));
    expect(w.terminated).toBe(true);
  });
});

describe('the timeline merge with its order from the worker', () => {
  const entry = (i: number, when: string): LocationTimelineEntry => ({
    id: `e${i}`, timestamp: when === 'bad' ? new Date(NaN) : (parseDate(when) ?? new Date(NaN)), aparty: i % 3 ? '01711000001' : '01811000003', bparty: i % 4 ? '01911000004' : '',
    usageType: i % 5 ? 'MOC' : '', locationId: `100-${i % 7}`, address: '', durationApproximationMinutes: 1, sourceFileId: 'f', fileName: 'f.xlsx',
  }) as LocationTimelineEntry;
  // Few distinct times, so equal times across the sources test the order of ties; more events than one run of the merge.
  const when = (i: number) => ['2024-01-05 10:00:00', '2024-01-04 23:59:59', '2024-01-05 00:00:00', 'bad', '05/01/2024 10:00:00'][(i * 7) % 5];
  const src: TimelineSources = {
    cdr: Array.from({ length: 700 }, (_, i) => entry(i, when(i))),
    sms: Array.from({ length: 200 }, (_, i) => ({
      id: `s${i}`, sourceFileId: 's', fileName: 's.xlsx', rowIndex: i + 2, Content: 'x', Initiator: i % 9 ? '01711000001' : '',
      Recipient: i % 2 ? '01811000003' : '', OriginalDirection: i % 3 ? 'MO' : '', Timestamp: when(i + 1) === 'bad' ? 'not a time' : when(i + 1),
    }) as SmsRecord),
    ipdr: Array.from({ length: 100 }, (_, i) => ({
      id: `p${i}`, msisdn: i % 10 ? '8801711000001' : '', startTime: when(i + 2) === 'bad' ? '' : when(i + 2), applicationType: i % 2 ? 'WhatsApp' : '', url: i % 3 ? 'x.example' : '', serverIP: '10.0.0.1',
    }) as unknown as IpdrRecord),
    lac: Array.from({ length: 150 }, (_, i) => ({
      id: `l${i}`, sourceFileId: 'l', fileName: 'l.xlsx', rowIndex: i + 2, MSISDN: i % 8 ? '8801711000001' : ' ', OTHER_PARTY_NUMBER: i % 2 ? '01911000004' : undefined,
      USAGE_TYPE: i % 3 ? 'MOC' : undefined, LAC: '1200', CELL_ID: String(i % 4), DATE_TIME: when(i + 3) === 'bad' ? 'not a time' : when(i + 3),
    }) as LacRecord),
  };
  it('gives the events of the thread merge, in the same order, and the same filtered views', async () => {
    const expected = runToEnd(timelineEventSteps(src));
    expect(expected.length).toBeGreaterThan(600);
    const w = fakeWorker();
    const got = await mergedTimelineOnWorker(src, { start: () => w as unknown as Worker });
    expect(w.terminated).toBe(true);
    expect(Array.from({ length: got.length }, (_, k) => got.event(k))).toEqual(expected);
    const all = new Set(['cdr', 'sms', 'ipdr', 'lac'] as const);
    const filters: TimelineFilter[] = [
      { types: all, parties: new Set(), startDay: '', endDay: '' },
      { types: new Set(['sms', 'ipdr'] as const), parties: new Set(['01711000001', '8801711000001']), startDay: '2024-01-05', endDay: '2024-01-05' },
    ];
    for (const f of filters) {
      for (const zoom of [1, 2, 3] as const) expect(runToEnd(timelineViewSteps(got, f, zoom))).toEqual(runToEnd(timelineViewSteps(mergedOf(expected), f, zoom)));
    }
  });

  it.each([0, 1, 31, 32, 33, 1000])('orders %i times as a stable sort does', (n) => {
    const times = Float64Array.from({ length: n }, (_, i) => (i * 7919) % 13);
    const { order } = runColumnScanHere({ kind: 'timelineOrder', times }) as TimelineOrderTable;
    expect([...order]).toEqual(Array.from({ length: n }, (_, i) => i).sort((a, b) => times[a] - times[b] || a - b));
  });
});

describe('the columns of a list the store did not make, read in steps', () => {
  it('equal those read at once, id columns included', () => {
    const records = caseRecords();
    const stepped = runToEnd(listColumnsReadySteps([...records]));
    expect(stepped).toEqual(listColumnsOf([...records]));
  });
});

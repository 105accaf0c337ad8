// The same-number scan over a list's party columns (what the worker runs)
// against the scan over the records (the reference kept under testing/), for the LAC and SMS uses, and the
// worker client: progress, the worker ended, a cancelled scan.
import { describe, expect, it } from 'vitest';
import { runToEnd } from '../base/slicedWork';
import { inProcessWorker, type WorkerAnswer } from '../base/testing/inProcessWorkers';
import { partyColumnSteps, partyTimeSteps } from './partyColumns';
import {
  LAC_SAME_NUMBER_FIELDS, sameNumberColumnRequest, sameNumberEntrySteps, sameNumberFields, type SameNumberOptions,
} from './sameNumber';
import { answerSameNumberColumns } from './sameNumberColumns';
import { runSameNumberColumnsHere, scanSameNumberColumnsOnWorker } from './sameNumberOnWorker';
import { recordSameNumberScan as scanSameNumbers } from './testing/sameNumberRecords';

// The SMS use's fields (the SMS folder sits above this one).
const SMS_FIELDS = sameNumberFields('Initiator', 'Recipient', 'Timestamp', 'OriginalDirection');

const iso = (d: number, h: number, m = 0) => new Date(2026, 2, d, h, m).toISOString();

/**
 * What the rules turn on: numbers with and without 880, padded, written with
 * signs, stored as numbers, blank, null and too short; a number on both
 * sides of one record; activity blank, padded and missing; places padded
 * and blank; ISO times, local texts around midnight and unreadable ones.
 */
function lacRecords(n = 700): Record<string, unknown>[] {
  const parties: unknown[] = ['01711000001', '8801711000001', ' 01711000002 ', '01811000003', '+880 1811-000003', 8801911000004, '', null, undefined, '123', '01511000005'];
  const usages: unknown[] = ['MOC', 'MTC', ' SMSMO ', '', undefined, 'moc'];
  const lacs: unknown[] = ['1200', ' 1200 ', '131', '', 1200];
  const cells: unknown[] = ['14845', '1', ' 14845', ''];
  const times: unknown[] = [iso(7, 23, 59), iso(8, 0), iso(8, 13), iso(9, 0, 1), '2026-03-08 00:00:00', '08/03/2026 23:59:59', 'garbled', '', undefined];
  let x = 7;
  const pick = <T,>(a: readonly T[]) => a[(x = (x * 1103515245 + 12345) % 2147483648) % a.length];
  const out: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    out.push({
      id: `r${i}`, sourceFileId: 'f', fileName: 'lac.xlsx', rowIndex: i + 2,
      MSISDN: pick(parties), OTHER_PARTY_NUMBER: i % 41 === 0 ? '01711000001' : pick(parties), USAGE_TYPE: pick(usages),
      LAC: pick(lacs), CELL_ID: pick(cells), DATE_TIME: pick(times),
    });
  }
  // Two numbers that call each other, never in one record on both sides.
  out.push({ id: 'to', MSISDN: '01311000007', OTHER_PARTY_NUMBER: '01411000008', USAGE_TYPE: 'MOC', LAC: '1200', CELL_ID: '1', DATE_TIME: iso(8, 8) });
  out.push({ id: 'back', MSISDN: '8801411000008', OTHER_PARTY_NUMBER: '01311000007', USAGE_TYPE: 'MTC', LAC: '1200', CELL_ID: '1', DATE_TIME: iso(8, 10) });
  out.push({ id: 'same', MSISDN: '01611000006', OTHER_PARTY_NUMBER: '8801611000006', USAGE_TYPE: 'MOC', LAC: '1200', CELL_ID: '1', DATE_TIME: iso(8, 9) });
  return out;
}

/** The LAC fixture as SMS: sides, time and direction under the SMS names. */
const smsRecords = () => lacRecords().map((r) => ({
  id: r.id, Initiator: r.MSISDN, Recipient: r.OTHER_PARTY_NUMBER, Timestamp: r.DATE_TIME, OriginalDirection: r.USAGE_TYPE, Content: 'x',
}));

const cases: Array<[string, () => Record<string, unknown>[], SameNumberOptions]> = [
  ['LAC, no place or date', lacRecords, { ...LAC_SAME_NUMBER_FIELDS }],
  ['LAC, a LAC', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''] }],
  ['LAC, a padded LAC and a cell', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: [' 1200 ', '14845'] }],
  ['LAC, a cell alone', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['', '1'] }],
  ['LAC, a LAC no record holds', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['999', ''] }],
  ['LAC, one day', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['', ''], dateFrom: '2026-03-08', dateTo: '2026-03-08' }],
  ['LAC, a place and an open end', lacRecords, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''], dateTo: '2026-03-08' }],
  ['SMS, no date', smsRecords, { ...SMS_FIELDS }],
  ['SMS, one day', smsRecords, { ...SMS_FIELDS, dateFrom: '2026-03-08', dateTo: '2026-03-08' }],
  ['SMS, from a day on', smsRecords, { ...SMS_FIELDS, dateFrom: '2026-03-09' }],
];

const columnScan = (records: readonly Record<string, unknown>[], o: SameNumberOptions) => {
  const columns = runToEnd(partyColumnSteps(records, o));
  runToEnd(partyTimeSteps(records, o, columns));
  const table = runSameNumberColumnsHere(sameNumberColumnRequest(columns, o));
  return runToEnd(sameNumberEntrySteps(records, columns, table, o));
};

describe('same-number detection over the party columns', () => {
  it.each(cases)('answers as the record scan does: %s', (_name, make, o) => {
    const records = make();
    const expected = scanSameNumbers(records, o);
    const got = columnScan(records, o);
    expect(got).toEqual(expected);
    // The same records, not copies: the detail and the exports read them.
    got.entries.forEach((e, i) => e.records.forEach((r, k) => expect(r).toBe(expected.entries[i].records[k])));
  });

  it('finds numbers of both kinds in the fixture (the comparison is not of two empty answers)', () => {
    for (const o of [LAC_SAME_NUMBER_FIELDS, SMS_FIELDS]) {
      const { entries } = scanSameNumbers(o === SMS_FIELDS ? smsRecords() : lacRecords(), o);
      expect(entries.length).toBeGreaterThan(2);
      expect(new Set(entries.map((e) => e.type))).toEqual(new Set(['same_record', 'dual_role']));
    }
  });

  it('answers for a second list whose texts the first did not hold, and again for the first list', () => {
    const first = lacRecords();
    const second = first.map((r, i) => ({ ...r, LAC: i % 2 ? '77' : r.LAC, MSISDN: i % 3 ? r.MSISDN : `0170000${String(i).padStart(4, '0')}` }));
    for (const records of [first, second, first]) {
      for (const o of cases.filter(([name]) => name.startsWith('LAC')).map((c) => c[2])) {
        expect(columnScan(records, o)).toEqual(scanSameNumbers(records, o));
      }
    }
    const o = { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['77', ''] as const };
    expect(columnScan(second, o).entries.length).toBeGreaterThan(0);
    expect(columnScan(second, o)).toEqual(scanSameNumbers(second, o));
  });
});

/** Answers like the module worker (structured copies, a turn later) and records whether it was ended. */
const fakeWorker = (answer: WorkerAnswer = (q, reply) => answerSameNumberColumns(q, reply, 0)) => inProcessWorker(answer);

describe('the same-number worker client', () => {
  const o: SameNumberOptions = { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''] };

  it('answers through the worker as the record scan does, reports progress and ends the worker', async () => {
    // A list of its own, large enough to report progress: its columns are built here in slices first.
    const records = lacRecords(40_000);
    const w = fakeWorker();
    const progress: number[] = [];
    const got = await scanSameNumberColumnsOnWorker(records, o, { start: () => w as unknown as Worker, onProgress: (p) => progress.push(p) });
    expect(got).toEqual(scanSameNumbers(records, o));
    expect(w.terminated).toBe(true);
    expect(progress.length).toBeGreaterThan(0);
    expect(progress.every((p, i) => p >= 0 && p <= 1 && (i === 0 || p >= progress[i - 1]))).toBe(true);
  });

  it('ends the worker of a cancelled scan and answers nothing, and starts none once cancelled', async () => {
    const records = lacRecords();
    const started: ReturnType<typeof fakeWorker>[] = [];
    const start = () => {
      const w = fakeWorker(() => {});
      started.push(w);
      return w as unknown as Worker;
    };
    const abort = new AbortController();
    const running = scanSameNumberColumnsOnWorker(records, o, { start, signal: abort.signal });
    await expect.poll(() => started.length).toBe(1);
    abort.abort();
    await expect(running).rejects.toMatchObject({ name: 'AbortError' });
    expect(started[0].terminated).toBe(true);
    await expect(scanSameNumberColumnsOnWorker(records, o, { start, signal: abort.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(started).toHaveLength(1);
  });

  it.each([
    ['an error answer', () => fakeWorker((_q, report) => report({ error: 'bad request' })) as unknown as Worker, 'bad request'],
    ['a worker that cannot start', () => {
      throw new Error('no workers here');
    }, 'no workers here'],
  ])('rejects with %s', async (_name, start, message) => {
    await expect(scanSameNumberColumnsOnWorker(lacRecords(), o, { start })).rejects.toThrow(message);
  });
});

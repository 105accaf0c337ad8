import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scanSameNumbers, type SameNumberOptions } from './sameNumber';
import { sameNumberJob, scanSameNumbersOnWorker, type SameNumberRequest } from './sameNumberColumns';
import { CancelledRun, createTimeSlicer } from './timeSlicer';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

interface FakeWorker extends Worker {
  ended: boolean;
}

/** The worker's job in-process: the request cloned with its buffers moved, the answer on a later turn (or `answer`'s own). */
function fakeWorker(answer?: (request: SameNumberRequest) => unknown): FakeWorker {
  const w = {
    ended: false,
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null,
    onmessageerror: null,
    postMessage(message: SameNumberRequest, transfer: Transferable[] = []) {
      const data = structuredClone(message, { transfer });
      setTimeout(() => {
        if (w.ended) return;
        const own = answer?.(data);
        const { reply, transfer: back } = sameNumberJob(data);
        w.onmessage?.({ data: own ?? structuredClone(reply, { transfer: back }) } as MessageEvent);
      }, 0);
    },
    terminate() {
      w.ended = true;
    },
  };
  return w as unknown as FakeWorker;
}

/** Records with the values real dumps hold: numbers as numbers, blanks, padded and 0-led forms, Date and number times, unreadable times. */
function records(count: number): Array<Record<string, unknown>> {
  let seed = 11;
  const rand = (k: number) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % k;
  };
  const number = () => {
    const base = `1711${String(100000 + rand(60)).padStart(6, '0')}`;
    return [`880${base}`, `0${base}`, Number(`880${base}`), ` 880${base} `, '', null, undefined, 'n/a'][rand(8)];
  };
  const time = (i: number) => {
    const day = 1 + rand(20);
    const at = Date.UTC(2026, 2, day, rand(24), rand(60));
    return [`2026-03-${String(day).padStart(2, '0')} 10:${String(i % 60).padStart(2, '0')}:00`, new Date(at), at, 'not a time', '', `03/${day}/2026 10:00 PM`][rand(6)];
  };
  return Array.from({ length: count }, (_, i) => ({
    MSISDN: number(), OTHER: number(), WHEN: time(i), KIND: ['MOC', ' MTC ', '', null, 7][rand(5)], LAC: ['100', ' 100', '200', 100, null][rand(5)], CELL: ['5', '6', 5][rand(3)],
  }));
}

const FIELDS = { aField: 'MSISDN', bField: 'OTHER', timeField: 'WHEN', activityField: 'KIND', placeFields: ['LAC', 'CELL'] as const };
const CASES: Array<[string, SameNumberOptions]> = [
  ['no filter', { ...FIELDS }],
  ['a place', { ...FIELDS, placeValues: ['100', '5'] }],
  ['local days', { ...FIELDS, dateFrom: '2026-03-04', dateTo: '2026-03-12' }],
  ['a place and a first day', { ...FIELDS, placeValues: ['100', ''], dateFrom: '2026-03-08' }],
  ['no place fields', { aField: 'MSISDN', bField: 'OTHER', timeField: 'WHEN', activityField: 'KIND', placeValues: ['200', '6'] }],
];

describe('same-number detection on a worker', () => {
  const list = records(4000);

  it.each(CASES)('answers as the scan on this thread (%s), with the same record objects', async (_case, o) => {
    const worker = fakeWorker();
    const scan = await scanSameNumbersOnWorker(list, o, createTimeSlicer(), undefined, { createWorker: () => worker });
    const here = scanSameNumbers(list, o);
    expect(here.entries.length).toBeGreaterThan(0);
    expect(scan).toEqual(here);
    expect(scan.entries[0].records[0]).toBe(here.entries[0].records[0]);
    expect(worker.ended).toBe(true);
  });

  it.each([
    ['a worker that fails', () => fakeWorker(() => ({ type: 'failed', message: 'RangeError: out of memory' }))],
    ['no worker', () => null],
  ])('scans on this thread after %s, with the same answer', async (_case, createWorker) => {
    const o = CASES[1][1];
    const scan = await scanSameNumbersOnWorker(list, o, createTimeSlicer(), undefined, { createWorker });
    expect(scan).toEqual(scanSameNumbers(list, o));
  });

  it('a newer scan cancels one under way: it ends with CancelledRun and its worker is ended', async () => {
    const worker = fakeWorker(() => new Promise(() => {}));
    // The answer never comes: only the cancel can end the run.
    worker.postMessage = () => {};
    const slicer = createTimeSlicer();
    const run = scanSameNumbersOnWorker(list, CASES[0][1], slicer, undefined, { createWorker: () => worker });
    slicer.cancel();
    await expect(run).rejects.toBeInstanceOf(CancelledRun);
    expect(worker.ended).toBe(true);
  });
});

import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { runToEnd, type CdrFile, type CdrRecord } from '../cdr';
import { keepRecordColumns, recordColumnSteps } from '../cdr';
import type { SmsRecord } from '../sms';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import type { LacRecord } from '../location';
import type { IpdrRecord } from '../ipdr';
import type { VoipRecord } from '../chat_voip';
import { entityProfileSteps, type EntitySources } from './entityProfile';
import { answerProfilerIndex, ProfilerIndexState, type ProfilerIndexRequest } from './profilerIndex';
import { ProfilerIndexSession } from './profilerIndexClient';

/** Answers like the module worker, a turn later; `hold` keeps searches unanswered until `release`. */
function inProcessWorker(hold = false) {
  const state = new ProfilerIndexState();
  const held: ProfilerIndexRequest[] = [];
  const w = {
    terminated: false,
    searches: 0,
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    answer(m: ProfilerIndexRequest) {
      answerProfilerIndex(state, m, (reply) => !w.terminated && w.onmessage?.({ data: structuredClone(reply) } as MessageEvent));
    },
    postMessage(data: ProfilerIndexRequest) {
      const m = structuredClone(data);
      if (m.kind === 'search') w.searches++;
      setTimeout(() => {
        if (w.terminated) return;
        if (hold && m.kind === 'search') held.push(m);
        else w.answer(m);
      });
    },
    release() {
      for (const m of held.splice(0)) w.answer(m);
    },
    terminate() {
      w.terminated = true;
    },
  };
  return w;
}
type FakeWorker = ReturnType<typeof inProcessWorker>;

let seq = 0;
const row = () => ({ id: `r${++seq}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: seq + 1 });
const cdr = (a: unknown, b: unknown, usage: string, when: string, extra: Partial<CdrRecord> = {}): CdrRecord =>
  ({
    ...row(), START_DTTIME: when, PROVIDER_NAME: 'GP', APARTY: a, BPARTY: b, CALL_DURATION: usage.includes('SMS') ? '0' : '61', USAGE_TYPE: usage,
    NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: String(14000 + (seq % 3)), IMEI: '356789101234560', IMSI: '',
    ADDRESS: 'Kumarpara', ...extra,
  }) as CdrRecord;

/**
 * One subscriber written every way the matching rules accept (local 01...,
 * 880..., +880..., spaces and dashes, padded, a number value, a partly
 * written number), other subscribers, blanks, a field that holds no text, and
 * handsets written as IMEI and IMEISV, across every source.
 */
function caseSources(): EntitySources {
  const forms = ['8801711223344', '01711223344', '+8801711223344', '1711223344', ' 01711223344 ', '+880 1711-223344', '0171-122-3344', '880 1711 223344'];
  const others = ['8801819556677', '01911000777', '+8801552000111', '', 'bKash', '123'];
  const usages = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'moc', 'GPRS', ''];
  const times = ['2026-03-06 10:02:00', '06/03/2026 23:59:59', '2026-03-07T00:00:01', '2026-11-01 01:30:00', 'not a time'];
  const list: CdrRecord[] = [];
  for (let i = 0; i < 160; i++) {
    const a = i % 3 === 0 ? forms[i % forms.length] : others[i % others.length];
    const b = i % 4 === 1 ? forms[(i * 5) % forms.length] : others[(i * 7) % others.length];
    list.push(cdr(a, b, usages[i % usages.length], times[i % times.length], { IMEI: i % 5 === 0 ? '352468091357920' : ' 356789101234560' }));
  }
  list.push(cdr(8801711223344, '01811556677', 'MOC', '2026-03-08 08:00:00'));
  list.push(cdr(Number.NaN, '01811556677', 'MTC', '2026-03-08 09:00:00'));
  list.push(cdr('11223344', '01711223344', 'SMSMT', '2026-03-08 10:00:00'));
  list.push(cdr('01711223344', '01711223344', 'MOC', '2026-03-08 11:00:00'));
  list.push(cdr('01811556677', '+8801811556677', 'MOC', '2026-03-08 12:00:00'));
  const sms: SmsRecord[] = forms.flatMap((f, i) => [
    { ...row(), Initiator: f, Recipient: others[i % others.length], Timestamp: times[i % times.length], Content: 'x'.repeat(40 + i * 3) },
    { ...row(), Initiator: others[(i + 2) % others.length], Recipient: f, Timestamp: times[(i + 1) % times.length], Content: 'hello' },
  ]);
  const nagad: NagadRecord[] = forms.map((f, i) => ({
    ...row(), TXN_ID: `T${i}`, TXN_TYPE: i % 2 ? 'Send Money' : '', STATEMENT_FOR_ACC: i % 2 ? f.replace(/^\+?880/, '') : '01999999999', TXN_WITH_ACC: i % 2 ? '01555555555' : f,
    TXN_TYPE_DR_CR: i % 3 ? 'DEBIT' : 'CREDIT', TXN_AMT: i % 4 ? 100 * i : '1,250.50', TXN_DATE_TIME: times[i % times.length], CHANNEL: 'APP',
  }) as NagadRecord);
  const bkash: BkashRecord[] = forms.map((f, i) => ({
    ...row(), sender: i % 2 ? f : '01812000000', receiver: i % 2 ? '01813000000' : f, transactedAmount: 5 + i, transactionDate: times[i % times.length], trxId: `B${i}`,
  }) as BkashRecord);
  const roket: RoketRecord[] = [
    { ...row(), account: '01711223344', receiver: '01888000000', amount: '70', transactionDirection: 'D', date: '2026-03-05 10:00:00' },
    { ...row(), sender: '01888000000', receiver: '+8801711223344', TXN_AMT: 30, TXN_TYPE_DR_CR: 'CREDIT', TXN_DATE_TIME: '2026-03-05 11:00:00' },
    { ...row(), STATEMENT_FOR_ACC: '  ', account: '01999000000', TXN_WITH_ACC: '1711223344', amount: 5, transactionDirection: 'C', date: '2026-03-05 12:00:00' },
  ] as unknown as RoketRecord[];
  const lac: LacRecord[] = forms.map((f, i) => ({
    ...row(), MSISDN: i % 3 ? f : '01811556677', IMEI: i % 2 ? '356789101234560' : '352468091357920', LAC: '1200', CELL_ID: String(14000 + (i % 3)), DATE_TIME: times[i % times.length], USAGE_TYPE: 'MOC',
  }) as LacRecord);
  const ipdr: IpdrRecord[] = forms.map((f, i) => ({
    ...row(), msisdn: i % 2 ? f : '8801811556677', imeisv: i % 3 ? '3567891012345601' : '352468091357920', startTime: i % 4 ? times[i % times.length] : '',
    natBeginTime: '2026-03-09 09:00:00', uplinkTrafficByte: 1000 * i, downlinkTrafficByte: 5000, applicationType: i % 2 ? 'WhatsApp' : '', serverIP: '157.240.7.54', publicIP: '103.1.1.1',
  }) as IpdrRecord);
  const voip: VoipRecord[] = forms.map((f, i) => ({
    ...row(), sourcePhoneNumber: i % 2 ? f : '09638112233', destinationPhoneNumber: i % 2 ? '8801999000000' : f, direction: i % 2 ? 'Outgoing' : 'Incoming', callType: 'IMO',
    timestamp: times[i % times.length], durationMinutes: i % 3 ? 2 : undefined, ipAddress: '10.0.0.1',
  }) as VoipRecord);
  return { cdr: list, sms, nagad, bkash, roket, lac, ipdr, voip };
}

const queries: Array<[string, string]> = [
  ['local form', '01711223344'],
  ['international with +', '+8801711223344'],
  ['international without +', '8801711223344'],
  ['national', '1711223344'],
  ['spaces and a dash', '+880 1711-223344'],
  ['dashes', '0171-122-3344'],
  ['padded', '  01711223344 '],
  ['partly written', '11223344'],
  ['another subscriber', '01811556677'],
  ['a number no source holds', '01911000000'],
  ['an IMEI', '356789101234560'],
  ['an IMEISV', '3567891012345601'],
  ['a handset as 14 digits', '35678910123456'],
  ['a text that is no number', 'NaN'],
];

const now = new Date('2026-04-01T00:00:00Z');
let open: ProfilerIndexSession[] = [];
afterEach(() => {
  for (const s of open) s.close();
  open = [];
});
const session = (sources: EntitySources, start: () => FakeWorker, cdrFiles?: CdrFile[]) => {
  const s = new ProfilerIndexSession(sources, { start: start as unknown as () => Worker, cdrFiles });
  open.push(s);
  return s;
};
const sharedSession = (sources: EntitySources, start: () => FakeWorker, cdrFiles?: CdrFile[]) =>
  new ProfilerIndexSession(sources, { start: start as unknown as () => Worker, cdrFiles });

describe('profile through the index worker', () => {
  const sources = caseSources();
  // The CDR list made of two files whose columns the store keeps, as in the window.
  const files = [sources.cdr.slice(0, 90), sources.cdr.slice(90)].map((records, i) => {
    keepRecordColumns(records, runToEnd(recordColumnSteps(records)));
    return { id: `f${i}`, name: `f${i}.xlsx`, sourceName: `f${i}.xlsx`, records, headers: [] } as CdrFile;
  });
  const viaStore = sharedSession(sources, () => inProcessWorker(), files);
  const readHere = sharedSession(sources, () => inProcessWorker());
  // A file whose columns the store has not read: its part is read here.
  const mixed = sharedSession(sources, () => inProcessWorker(), [files[0], { ...files[1], records: files[1].records.slice() }]);
  afterAll(() => {
    for (const s of [viaStore, readHere, mixed]) s.close();
  });

  it.each(queries)('equals the search on this thread: %s', async (_name, query) => {
    const expected = runToEnd(entityProfileSteps(query, sources, now));
    for (const s of [viaStore, readHere, mixed]) {
      const got = await s.profile(query, { now });
      expect(got).toEqual(expected);
      // The events hold the records themselves, not copies.
      got?.events.forEach((e, i) => expect(e.originalRecord).toBe(expected!.events[i].originalRecord));
    }
  });

  it('finds the subscriber in every source and the handset where handsets are kept (the comparison is not of empty profiles)', async () => {
    const number = await viaStore.profile('01711223344', { now });
    expect(number!.profile.general.dataSources).toEqual(['CDR', 'IPDR', 'LAC', 'Nagad', 'Roket', 'SMS', 'VoIP', 'bKash']);
    const handset = await viaStore.profile('356789101234560', { now });
    expect(handset!.profile.general.dataSources).toEqual(['CDR', 'IPDR', 'LAC']);
  });
});

describe('index worker lifetime', () => {
  it('a newer search ends the worker still searching for the previous one; closing ends the worker', async () => {
    const sources = caseSources();
    const started: FakeWorker[] = [];
    const s = session(sources, () => {
      const w = inProcessWorker(started.length === 0);
      started.push(w);
      return w;
    });
    const first = new AbortController();
    const replaced = s.profile('01711223344', { signal: first.signal, now });
    await vi.waitFor(() => expect(started[0]?.searches).toBe(1));
    first.abort();
    await expect(replaced).rejects.toMatchObject({ name: 'AbortError' });
    expect(started[0].terminated).toBe(true);
    started[0].release();

    const second = await s.profile('01811556677', { now });
    expect(second).toEqual(runToEnd(entityProfileSteps('01811556677', sources, now)));
    expect(started).toHaveLength(2);
    // The new worker keeps its index: a later search sends no columns again.
    const posted = vi.spyOn(started[1], 'postMessage');
    await s.profile('01711223344', { now });
    expect(posted.mock.calls.map(([m]) => m.kind)).toEqual(['search']);

    s.close();
    expect(started[1].terminated).toBe(true);
    await expect(s.profile('01711223344', { now })).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('the warm-up sends every source ahead of the searches, and a search during it answers as on this thread', async () => {
    const sources = caseSources();
    const started: FakeWorker[] = [];
    const s = session(sources, () => {
      const w = inProcessWorker();
      started.push(w);
      return w;
    });
    const warm = s.warm();
    expect(await s.profile('01711223344', { now })).toEqual(runToEnd(entityProfileSteps('01711223344', sources, now)));
    await warm;
    const posted = vi.spyOn(started[0], 'postMessage');
    expect(await s.profile('356789101234560', { now })).toEqual(runToEnd(entityProfileSteps('356789101234560', sources, now)));
    expect(posted.mock.calls.map(([m]) => m.kind)).toEqual(['search']);
    expect(started).toHaveLength(1);
  });

  it('a fault of the worker answers the search with it, and the next search starts another worker', async () => {
    const sources = caseSources();
    const started: FakeWorker[] = [];
    const s = session(sources, () => {
      const w = inProcessWorker();
      if (started.length === 0) w.answer = () => w.onmessage?.({ data: { error: 'out of memory' } } as MessageEvent);
      started.push(w);
      return w;
    });
    await expect(s.profile('01711223344', { now })).rejects.toThrow('out of memory');
    expect(started[0].terminated).toBe(true);
    expect(await s.profile('01711223344', { now })).toEqual(runToEnd(entityProfileSteps('01711223344', sources, now)));
  });
});

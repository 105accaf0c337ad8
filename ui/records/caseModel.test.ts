import { describe, expect, it } from 'vitest';
import {
  callRelaysThrough, caseCounts, caseEventsOf, distinctCalls, eventCopies, caseNumber, caseNumberSpellings, distinctNumbers, distinctTransfers, bkashTransfer, smsCaseEvent, partyFigures, eventCopiesAcross, type CaseCdrFields,
} from './caseModel';

describe('one spelling per number', () => {
  it.each([
    ['+8801911000777', '01911000777'], ['8801911000777', '01911000777'], [' 01911000777 ', '01911000777'], ['1911000777', '01911000777'],
    ['+880 1911-000777', '01911000777'], ['09638112233', '09638112233'], ['SYSTEM', 'SYSTEM'], ['12345', '12345'], ['', ''],
  ])('%s is %s', (raw, form) => expect(caseNumber(raw)).toBe(form));

  it('lists the spellings a record may hold', () => {
    expect(caseNumberSpellings('8801911000777')).toEqual(['8801911000777', '01911000777', '+8801911000777', '1911000777']);
    expect(distinctNumbers(['8801911000777', '01911000777', undefined, '', 'X'])).toBe(2);
  });
});

const cdr = (a: string, b: string, usage: string, time: string, duration = '60', p: Partial<CaseCdrFields> = {}): CaseCdrFields =>
  ({ APARTY: a, BPARTY: b, USAGE_TYPE: usage, START_DTTIME: time, CALL_DURATION: duration, fileName: 'f.xlsx', rowIndex: 2, ...p });

describe('the events and their counts', () => {
  it('counts each record once, by its usage type, pairs in one number form', () => {
    const records = [
      cdr('8801711223344', '8801713667788', 'MOC', '2026-03-06 10:00:00', '65'), cdr('8801711223344', '01713667788', 'MTC', '2026-03-06 11:00:00', '35'),
      cdr('8801711223344', '8801713667788', 'SMSMO', '2026-03-06 12:00:00', '9'), cdr('8801711223344', '', 'GPRS', '2026-03-06 13:00:00', '400'),
    ];
    const events = caseEventsOf('cdr', records);
    expect(events.map((e) => [e.kind, e.direction, e.subscriber, e.other, e.duration])).toEqual([
      ['call', 'out', '01711223344', '01713667788', 65], ['call', 'in', '01711223344', '01713667788', 35],
      ['sms', 'out', '01711223344', '01713667788', 0], ['data', null, '01711223344', '', 0],
    ]);
    // The same list gives the same events (made once per store change).
    expect(caseEventsOf('cdr', records)).toBe(events);
    const c = caseCounts(events);
    expect([c.events, c.calls, c.sms, c.data, c.callSeconds, c.numbers, c.pairs.size]).toEqual([4, 2, 1, 1, 100, 2, 1]);
    expect(c.pairs.get('01711223344|01713667788')).toMatchObject({ calls: 2, sms: 1, callSeconds: 100 });
  });

  it('reads an SMS from its subscriber\'s side', () => {
    const e = smsCaseEvent({ PrimaryUserInRecord: '8801711223344', OtherPartyOrServiceInRecord: 'bKash', OriginalDirection: 'SMSMT', Timestamp: '2026-03-05T08:02:00.000Z' }, 0);
    expect([e.kind, e.direction, e.subscriber, e.other]).toEqual(['sms', 'in', '01711223344', 'bKash']);
  });

  it('counts one transfer for its two statements', () => {
    const rows = [
      { trxId: 'BX1', sender: '01819556677', receiver: '01713667788', transactedAmount: 24000, transactionDate: '2026-03-05T08:48:00.000Z' },
      { trxId: 'bx1', sender: '01819556677', receiver: '01713667788', transactedAmount: 24000, transactionDate: '2026-03-05T08:48:00.000Z' },
      { sender: '01713667788', receiver: '01911000777', transactedAmount: 23500, transactionDate: '2026-03-05T09:20:00.000Z' },
      { sender: '8801713667788', receiver: '01911000777', transactedAmount: 23500, transactionDate: '2026-03-05T09:20:00.000Z' },
    ];
    expect(distinctTransfers(rows.map(bkashTransfer))).toBe(2);
  });
});

describe('one call or SMS held in two rows', () => {
  // Each case: the rows (subscriber, other, usage, time, duration) and which of them are later copies.
  const cases: Array<[string, Array<[string, string, string, string, string]>, number[]]> = [
    ['the receiver\'s record 12 s later, another spelling', [['8801711223344', '01713667788', 'MOC', '2026-03-06 10:00:00', '65'], ['01713667788', '+8801711223344', 'MTC', '2026-03-06 10:00:12', '65']], [0, 1]],
    ['the receiver\'s record 2 minutes later: two calls', [['01711223344', '01713667788', 'MOC', '2026-03-06 10:00:00', '65'], ['01713667788', '01711223344', 'MTC', '2026-03-06 10:02:00', '65']], [0, 0]],
    ['one side, a second apart, other durations: two calls', [['01711223344', '01755000808', 'MTC', '2026-03-10 19:05:05', '19'], ['01711223344', '01755000808', 'MTC', '2026-03-10 19:05:06', '75']], [0, 0]],
    ['one side, one time, one duration: a row delivered twice', [['01711223344', '01755000808', 'MTC', '2026-03-10 19:05:05', '19'], ['8801711223344', '01755000808', 'MTC', '2026-03-10 19:05:05', '19']], [0, 1]],
    ['two SMS of one side within the minute', [['01711223344', '01914000505', 'SMSMO', '2026-03-01 07:50:09', '0'], ['01711223344', '01914000505', 'SMSMO', '2026-03-01 07:50:49', '0']], [0, 0]],
    ['an SMS in both files', [['01711223344', '01914000505', 'SMSMO', '2026-03-01 07:50:09', '0'], ['01914000505', '01711223344', 'SMSMT', '2026-03-01 07:50:10', '0']], [0, 1]],
    ['the same parties the other way round: two calls', [['01711223344', '01713667788', 'MOC', '2026-03-06 10:00:00', '65'], ['01713667788', '01711223344', 'MOC', '2026-03-06 10:00:20', '65']], [0, 0]],
    ['a call and an SMS at one time', [['01711223344', '01713667788', 'MOC', '2026-03-06 10:00:00', '65'], ['01713667788', '01711223344', 'SMSMT', '2026-03-06 10:00:00', '0']], [0, 0]],
    ['no direction, no time: never a copy', [['01711223344', '01713667788', 'GPRS', '2026-03-06 10:00:00', '0'], ['01711223344', '01713667788', 'GPRS', '2026-03-06 10:00:00', '0'], ['01711223344', '01713667788', 'MOC', 'soon', '5'], ['01711223344', '01713667788', 'MOC', 'soon', '5']], [0, 0, 0, 0]],
  ];
  it.each(cases)('%s', (_, rows, want) => {
    const events = caseEventsOf('cdr', rows.map(([a, b, u, t, d]) => cdr(a, b, u, t, d)));
    expect([...eventCopies(events)]).toEqual(want);
  });

  it('counts the copy nowhere in the calls once', () => {
    const events = caseEventsOf('cdr', [cdr('01711223344', '01713667788', 'MOC', '2026-03-06 10:00:00', '65'), cdr('01713667788', '01711223344', 'MTC', '2026-03-06 10:00:30', '65')]);
    expect(distinctCalls(events)).toHaveLength(1);
  });
});

describe('call relays through a number', () => {
  const at = (m: number) => `2026-03-06 10:${String(m).padStart(2, '0')}:00`;
  it.each([
    ['a relay of three calls, the middle one held in both files', [
      cdr('A', 'B', 'MOC', at(2)), cdr('B', 'A', 'MTC', at(2)), cdr('B', 'C', 'MOC', at(9)), cdr('C', 'D', 'MOC', at(17)),
    ], 'D', [['A', 'B', 'C', 'D']]],
    ['a received call read from the receiver\'s file', [cdr('B', 'A', 'MTC', at(2)), cdr('B', 'C', 'MOC', at(9))], 'C', [['A', 'B', 'C']]],
    ['an onward call after the gap', [cdr('A', 'B', 'MOC', '2026-03-06 08:00:00'), cdr('B', 'C', 'MOC', '2026-03-06 09:00:01')], 'C', []],
    ['no number twice', [cdr('A', 'B', 'MOC', at(2)), cdr('B', 'A', 'MOC', at(5)), cdr('B', 'C', 'MOC', at(9))], 'C', [['A', 'B', 'C']]],
  ] as const)('%s', (_name, records, through, want) => {
    expect(callRelaysThrough(caseEventsOf('cdr', records), through).map((r) => r.numbers)).toEqual(want);
  });
});

describe('one party\'s figures', () => {
  const events = caseEventsOf('cdr', [
    // A calls B: in A's file and in B's file (a copy); B calls A; an SMS from C to A in C's file; a call without a usage direction.
    cdr('8801711000001', '01711000002', 'MOC', '2024-01-05 10:00:00', '30'),
    cdr('01711000002', '+8801711000001', 'MTC', '2024-01-05 10:00:20', '30'),
    cdr('01711000002', '01711000001', 'MOC', '2024-01-05 11:00:00', '15'),
    cdr('01711000003', '01711000001', 'SMSMO', '2024-01-05 12:00:00', '0'),
    cdr('01711000001', '01711000004', 'VOICE CALL', '2024-01-05 13:00:00', '5'),
    cdr('01711000002', '01711000003', 'MOC', '2024-01-05 14:00:00', '9'),
  ]);
  it.each([
    ['A', '01711000001', { events: 5, callsOut: 2, callsIn: 1, callSeconds: 50, smsOut: 0, smsIn: 1 }, [['01711000002', 2], ['01711000004', 1]]],
    ['B', '01711000002', { events: 4, callsOut: 2, callsIn: 1, callSeconds: 54, smsOut: 0, smsIn: 0 }, [['01711000001', 2], ['01711000003', 1]]],
  ])('%s: each call once, seen from its side', (_n, number, want, contacts) => {
    const f = partyFigures(events, (n) => n === number);
    expect({ events: f.events, callsOut: f.callsOut, callsIn: f.callsIn, callSeconds: f.callSeconds, smsOut: f.smsOut, smsIn: f.smsIn }).toEqual(want);
    expect([...f.callContacts].map(([n, c]) => [n, c.calls])).toEqual(contacts);
  });

  it('reads an SMS in a CDR and in the SMS sheet as one', () => {
    const fromCdr = caseEventsOf('cdr', [cdr('01711000001', '01711000002', 'SMSMO', '2024-01-05 10:00:00', '0')]);
    const fromSheet = caseEventsOf('sms', [{ Timestamp: '2024-01-05 10:00:00', PrimaryUserInRecord: '8801711000001', OtherPartyOrServiceInRecord: '01711000002', OriginalDirection: 'SMSMO' }]);
    expect(eventCopiesAcross([fromCdr, fromSheet]).map((c) => [...c])).toEqual([[0], [1]]);
    expect(eventCopiesAcross([fromCdr, []]).map((c) => [...c])).toEqual([[0], []]);
  });
});

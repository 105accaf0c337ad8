import { describe, expect, it } from 'vitest';
import { runSliced, runToEnd, type CdrRecord } from '../cdr';
import type { SmsRecord } from '../sms';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import type { LacRecord } from '../location';
import type { IpdrRecord } from '../ipdr';
import type { VoipRecord } from '../chat_voip';
import { entityProfileSteps, type EntitySources } from './entityProfile';
import { RowObjects } from '../base/rowList';
import { placedCase } from '../cdr/testing/placedCase';
import { detailLabel, filterTimeline, toggleType, typesPresent } from './entityTimeline';

let seq = 0;
const row = { sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2 };
const cdr = (a: string, b: string, usage: string, when: string, extra: Partial<CdrRecord> = {}): CdrRecord =>
  ({
    ...row, id: `c${++seq}`, START_DTTIME: when, PROVIDER_NAME: 'GP', APARTY: a, BPARTY: b, CALL_DURATION: usage.includes('SMS') ? '0' : '60',
    USAGE_TYPE: usage, NETWORK_TYPE: '', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '14845', IMEI: '356789101234560',
    IMSI: '', ADDRESS: 'Kumarpara', ...extra,
  }) as CdrRecord;
const sms = (from: string, to: string, when: string, content = 'hello'): SmsRecord => ({ ...row, id: `s${++seq}`, Initiator: from, Recipient: to, Timestamp: when, Content: content });
const nagad = (acc: string, other: string, dir: 'DEBIT' | 'CREDIT', amt: number, when: string): NagadRecord => ({
  ...row, id: `n${++seq}`, TXN_ID: `T${seq}`, TXN_TYPE: 'Send Money', STATEMENT_FOR_ACC: acc, TXN_WITH_ACC: other, TXN_TYPE_DR_CR: dir, TXN_AMT: amt,
  TXN_DATE_TIME: when, CHANNEL: 'APP',
});
const none: EntitySources = { cdr: [], sms: [], nagad: [], bkash: [], roket: [], lac: [], ipdr: [], voip: [] };
const profileOf = (q: string, s: Partial<EntitySources>) => runToEnd(entityProfileSteps(q, { ...none, ...s }, new Date('2026-04-01T00:00:00Z')));

describe('profile of a number', () => {
  const sources: Partial<EntitySources> = {
    cdr: [
      cdr('8801711223344', '8801819556677', 'MOC', '2026-03-06 10:02:00'),
      // Another subscriber's export: its MOC towards the number is a call the number received.
      cdr('8801819556677', '8801711223344', 'MOC', '2026-03-06 11:00:00', { CALL_DURATION: '30' }),
      cdr('8801711223344', '8801819556677', 'SMSMO', '2026-03-06 12:00:00', { IMEI: '352468091357920' }),
      // The number's own export: MTC is a call it received, from the B party.
      cdr('8801711223344', '8801913000000', 'MTC', '2026-03-06 13:00:00', { CALL_DURATION: '15 sec' }),
      cdr('8801999999999', '8801888888888', 'MOC', '2026-03-06 14:00:00'),
    ],
    sms: [sms('01711223344', 'bKash', '2026-03-05 09:00:00', 'x'.repeat(60)), sms('+8801911000777', '01711223344', '2026-03-07 09:00:00'), sms('A', 'B', '2026-03-07 09:00:00')],
    nagad: [
      nagad('01711223344', '01819556677', 'DEBIT', 25000, '2026-03-05 14:02:00'),
      nagad('01711223344', '01555555555', 'CREDIT', 500, '2026-03-05 15:00:00'),
      // A counterpart's statement: its debit towards the number is money the number received.
      nagad('01999999999', '01711223344', 'DEBIT', 70, '2026-03-05 16:00:00'),
    ],
    bkash: [{ ...row, id: 'b1', sender: '01812000000', receiver: '01813000000', transactedAmount: 5, transactionDate: '2026-03-05 10:00:00' } as BkashRecord],
    voip: [{ ...row, id: 'v1', sourcePhoneNumber: '09638112233', destinationPhoneNumber: '8801999000000', direction: 'Outgoing', callType: 'IMO', timestamp: '2026-03-05T10:00:00Z' }],
  };

  it('finds every spelling of the number in CDR, SMS and the statement, and nothing elsewhere', () => {
    for (const q of ['8801711223344', '01711223344', '+8801711223344', '1711223344']) {
      const r = profileOf(q, sources)!;
      expect(r.profile.type).toBe('MSISDN');
      expect(r.profile.general.dataSources).toEqual(['CDR', 'Nagad', 'SMS']);
      expect(r.profile.general.totalRecordsAcrossSources).toBe(4 + 2 + 3);
      expect(r.profile.voipData).toBeUndefined();
      expect(r.profile.lacData).toBeUndefined();
      expect(r.profile.ipdrData).toBeUndefined();
    }
    const { profile, events } = profileOf('01711223344', sources)!;
    expect(profile.general.firstSeen).toEqual(new Date(2026, 2, 5, 9, 0, 0));
    expect(profile.general.lastSeen).toEqual(new Date(2026, 2, 7, 9, 0, 0));
    expect(profile.cdrData).toMatchObject({
      associatedEntities: [{ id: '356789101234560', type: 'IMEI', count: 0 }, { id: '352468091357920', type: 'IMEI', count: 0 }],
      callStats: { outgoing: 1, incoming: 2, totalDurationSeconds: 60 + 30 + 15, uniqueContacts: 2 },
      smsStatsCDR: { outgoing: 1, incoming: 0, uniqueContacts: 1 },
      topCallContactsCDR: [{ number: '8801819556677', count: 2, duration: 90 }, { number: '8801913000000', count: 1, duration: 15 }],
      topTowersCDR: [{ towerId: '1200-14845', count: 4, address: 'Kumarpara' }],
    });
    expect(profile.dedicatedSmsData).toEqual({
      totalMessages: 2,
      topContactsSMS: [{ number: 'bKash', sentTo: 1, receivedFrom: 0, total: 1 }, { number: '+8801911000777', sentTo: 0, receivedFrom: 1, total: 1 }],
    });
    expect(profile.mfsDataList).toEqual([{ serviceName: 'Nagad', totalSentAmount: 25000, totalReceivedAmount: 570, transactionCount: 3, topInteractingPartners: [] }]);
    const titles = Object.fromEntries(events.map((e) => [e.id.replace(/^[a-z]+-/, ''), [e.type, e.title]]));
    expect(titles[sources.cdr![2].id]).toEqual(['CDR_SMS', 'Outgoing SMS to/from 8801819556677']);
    expect(titles[sources.cdr![1].id]).toEqual(['CDR_CALL', 'Incoming Call with 8801819556677']);
    expect(titles[sources.cdr![3].id]).toEqual(['CDR_CALL', 'Incoming Call with 8801913000000']);
    expect(titles[sources.sms![1].id]).toEqual(['SMS_MESSAGE', 'Received SMS from +8801911000777']);
    expect(titles[sources.nagad![0].id]).toEqual(['NAGAD_TXN', 'Send Money of 25000 to 01819556677']);
    expect(titles[sources.nagad![2].id]).toEqual(['NAGAD_TXN', 'Send Money of 70 from 01999999999']);
    expect(events.find((e) => e.id === `sms-${sources.sms![0].id}`)!.details.Content).toBe('x'.repeat(50) + '...');
  });

  it('orders the timeline newest first and filters it by type and whole local days', () => {
    const { events } = profileOf('8801711223344', sources)!;
    const times = events.map((e) => e.timestamp.getTime());
    expect(times).toEqual([...times].sort((a, b) => b - a));
    expect(events[0].id).toBe(`sms-${sources.sms![1].id}`);
    expect(events.every((e) => /^(cdr|sms|nagad)-/.test(e.id))).toBe(true);

    expect(typesPresent(events)).toEqual(['CDR_CALL', 'CDR_SMS', 'SMS_MESSAGE', 'NAGAD_TXN']);
    const all = new Set(typesPresent(events));
    const oneDay = filterTimeline(events, { types: all, from: '2026-03-06', to: '2026-03-06', newestFirst: false });
    expect(oneDay.map((e) => e.id)).toEqual(sources.cdr!.slice(0, 4).map((r) => `cdr-${r.id}`));
    const nagadOnly = filterTimeline(events, { types: new Set(['NAGAD_TXN'] as const), from: '', to: '', newestFirst: true });
    expect(nagadOnly.map((e) => e.title.split(' of ')[1])).toEqual(['70 from 01999999999', '500 from 01555555555', '25000 to 01819556677']);
  });

  it('keeps the last type chip on and splits detail labels into words', () => {
    let on = toggleType(new Set(['CDR_CALL', 'SMS_MESSAGE'] as const), 'CDR_CALL');
    expect([...on]).toEqual(['SMS_MESSAGE']);
    on = toggleType(on, 'SMS_MESSAGE');
    expect([...on]).toEqual(['SMS_MESSAGE']);
    expect([...toggleType(on, 'LAC_EVENT')]).toEqual(['SMS_MESSAGE', 'LAC_EVENT']);
    expect(['TxnID', 'Content', 'server_ip', 'dataVolumeMB'].map(detailLabel)).toEqual(['Txn ID', 'Content', 'server ip', 'data Volume MB']);
  });

  it('answers null for a number no source holds, and keeps two full numbers of different operators apart', () => {
    expect(profileOf('01711223344', {})).toBeNull();
    expect(profileOf('01911223344', sources)).toBeNull();
  });
});

describe('profile of a handset', () => {
  it('takes CDR and LAC records by IMEI, IPDR sessions by the IMEISV, and no VoIP', () => {
    const imei = '356789101234560';
    const lac: LacRecord[] = [
      { ...row, id: 'l1', MSISDN: '8801711223344', IMEI: imei, LAC: '1200', CELL_ID: '14845', DATE_TIME: '2026-03-07 21:00:00', USAGE_TYPE: 'MOC' },
      { ...row, id: 'l2', MSISDN: '8801911000777', IMEI: imei, LAC: '1200', CELL_ID: '14845', DATE_TIME: '2026-03-07 22:41:00' },
      { ...row, id: 'l3', MSISDN: '8801711223344', IMEI: '111111111111111', LAC: '1', CELL_ID: '2', DATE_TIME: '2026-03-07 22:00:00' },
    ];
    const ipdr: IpdrRecord[] = [
      { ...row, id: 'i1', msisdn: '8801711223344', imeisv: '35678910123456001', startTime: '2026-03-01 07:28:00', publicIP: '1.2.3.4', uplinkTrafficByte: 1_048_576, downlinkTrafficByte: 1_048_576, applicationType: 'WhatsApp', serverIP: '157.240.7.54' },
      { ...row, id: 'i2', msisdn: '8801711223344', imeisv: '35999910123456001', startTime: '2026-03-01 08:00:00' },
    ];
    const voip: VoipRecord[] = [{ ...row, id: 'v1', sourcePhoneNumber: imei, destinationPhoneNumber: '1', direction: 'Outgoing', callType: 'IMO', timestamp: '2026-03-05T10:00:00Z' }];
    const roket: RoketRecord[] = [{ ...row, id: 'r1', account: '01711223344', receiver: '01811223344', amount: '12', date: '2026-03-05 10:00:00', transactionDirection: 'D' }];
    const { profile, events } = profileOf(imei, {
      cdr: [
        cdr('8801711223344', '8801819556677', 'MOC', '2026-03-06 10:02:00'),
        cdr('8801711223344', '8801819556677', 'SMSMT', '2026-03-06 10:05:00'),
        cdr('8801911000777', '8801713667788', 'MTC', '2026-03-07 23:00:00'),
        cdr('8801711223344', '8801819556677', 'MOC', '2026-03-09 10:00:00', { IMEI: '352468091357920' }),
      ],
      lac, ipdr, voip, roket,
    })!;
    expect(profile.type).toBe('IMEI');
    expect(profile.general.dataSources).toEqual(['CDR', 'IPDR', 'LAC']);
    expect(profile.cdrData!.associatedEntities.map((e) => [e.id, e.type])).toEqual([['8801711223344', 'MSISDN'], ['8801911000777', 'MSISDN']]);
    expect(profile.cdrData!.callStats).toEqual({ outgoing: 1, incoming: 1, totalDurationSeconds: 120, uniqueContacts: 2 });
    expect(profile.cdrData!.smsStatsCDR).toEqual({ outgoing: 0, incoming: 1, uniqueContacts: 1 });
    expect(profile.lacData!.distinctTowersVisited).toBe(1);
    expect(profile.lacData!.topFrequentTowersLAC[0]).toMatchObject({ towerId: '1200-14845', count: 2, firstSeen: new Date(2026, 2, 7, 21, 0, 0), lastSeen: new Date(2026, 2, 7, 22, 41, 0) });
    expect(profile.ipdrData).toEqual({ totalSessions: 1, totalDataVolumeMB: 2, topApps: [{ app: 'WhatsApp', count: 1 }], topServerIPs: [{ ip: '157.240.7.54', count: 1 }] });
    expect(events.map((e) => e.type)).toEqual(['CDR_CALL', 'LAC_EVENT', 'LAC_EVENT', 'CDR_SMS', 'CDR_CALL', 'IPDR_SESSION']);
  });
});

describe('profile of Nagad rows', () => {
  // The searched number's own statement and a counterpart's statement naming it.
  it.each([
    ['its own debit', '01711223344', '01819556677', 'DEBIT', { sent: 100, received: 0 }, 'Send Money of 100 to 01819556677'],
    ['its own credit', '01711223344', '01819556677', 'CREDIT', { sent: 0, received: 100 }, 'Send Money of 100 from 01819556677'],
    ['a counterpart\'s debit towards it', '01819556677', '8801711223344', 'DEBIT', { sent: 0, received: 100 }, 'Send Money of 100 from 01819556677'],
    ['a counterpart\'s credit from it', '01819556677', '+8801711223344', 'CREDIT', { sent: 100, received: 0 }, 'Send Money of 100 to 01819556677'],
  ] as const)('counts %s from the searched number\'s side', (_name, acc, other, dir, totals, title) => {
    const r = profileOf('01711223344', { nagad: [nagad(acc, other, dir, 100, '2026-03-05 14:02:00')] })!;
    const [m] = r.profile.mfsDataList!;
    expect({ sent: m.totalSentAmount, received: m.totalReceivedAmount }).toEqual(totals);
    expect(r.events.map((e) => e.title)).toEqual([title]);
  });
});

describe('profile of a Roket statement', () => {
  it('reads the first present field names and sees direction from the searched number', () => {
    const roket: RoketRecord[] = [
      { ...row, id: 'r1', account: '01711223344', receiver: '01811223344', amount: '12', date: '2026-03-05 10:00:00', transactionDirection: 'd' },
      { ...row, id: 'r2', STATEMENT_FOR_ACC: '01811223344', TXN_WITH_ACC: '01711223344', TXN_AMT: 7, TXN_DATE_TIME: '2026-03-05 11:00:00', TXN_TYPE_DR_CR: 'CREDIT', TXN_TYPE: 'Cash In', TXN_ID: 'X9' },
    ];
    const { profile, events } = profileOf('01711223344', { roket })!;
    expect(profile.mfsDataList).toEqual([{ serviceName: 'Roket', totalSentAmount: 12 + 7, totalReceivedAmount: 0, transactionCount: 2, topInteractingPartners: [] }]);
    expect(events.map((e) => [e.title, e.details.TxnID])).toEqual([
      ['Cash In of 7 to 01811223344', 'X9'],
      ['Transaction of 12 to 01811223344', ''],
    ]);
  });
});

describe('profile search in slices', () => {
  it('gives the same profile sliced as straight through, and a cancelled search rejects', { timeout: 60_000 }, async () => {
    const many = Array.from({ length: 12_000 }, (_, i) => cdr(i % 3 === 0 ? '8801711223344' : `88017000${String(i).padStart(5, '0')}`, '8801819556677', 'MOC', '2026-03-06 10:02:00'));
    const sliced = await runSliced(entityProfileSteps('01711223344', { ...none, cdr: many }, new Date(0)), { budgetMs: 2 });
    // The index of that list is kept: a second, straight run reads it.
    const straight = runToEnd(entityProfileSteps('01711223344', { ...none, cdr: many }, new Date(0)));
    expect(sliced!.profile).toEqual(straight!.profile);
    expect(sliced!.events.map((e) => e.id)).toEqual(straight!.events.map((e) => e.id));
    expect(straight!.profile.general.totalRecordsAcrossSources).toBe(4_000);
    const fresh = many.slice();
    const controller = new AbortController();
    const pending = runSliced(entityProfileSteps('01711223344', { ...none, cdr: fresh }), { budgetMs: 0, signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('the profile over the CDR store\'s placed list', () => {
  it.each([4, 61])('seed %i: as over the copies, only the matching rows made', (seed) => {
    const c = placedCase(seed, 1_000);
    for (const [query, named] of [
      ['01711000001', (r: CdrRecord) => [r.APARTY, r.BPARTY].some((v) => String(v).endsWith('1711000001'))],
      ['356000000000002', (r: CdrRecord) => r.IMEI === '356000000000002'],
    ] as const) {
      const before = RowObjects.made;
      const got = profileOf(query, { cdr: c.list });
      const made = RowObjects.made - before;
      expect(got, query).toEqual(profileOf(query, { cdr: c.copies }));
      expect(made, query).toBeLessThanOrEqual(c.copies.filter(named).length);
    }
  });
});

import { describe, expect, it } from 'vitest';
import { analyzeCallSmsLinks, bengaliDuration, computeCallStatistics, directionOf, talkFindings } from './callLinks';
import { lacRecord, localIso } from './testing/lacRecords';

describe('direction of a record for the target', () => {
  it.each([
    ['MOC', 'msisdn', 'outgoingCall'], ['MTC', 'msisdn', null],
    ['SMSMO', 'msisdn', 'outgoingSMS'], ['SMSMT', 'msisdn', null],
    ['MOC', 'other', 'incomingCall'], ['MTC', 'other', 'outgoingCall'],
    ['SMSMO', 'other', 'incomingSMS'], ['SMSMT', 'other', 'outgoingSMS'],
    ['gprs', 'msisdn', null], ['moc_voice', 'other', 'incomingCall'],
  ] as const)('%s with the target as %s is %s', (usage, side, expected) => {
    expect(directionOf(usage, side)).toBe(expected);
  });
});

describe('call/SMS link analysis', () => {
  const T = '8801711223344';
  const r = (h: number, msisdn: string | undefined, other: string | undefined, usage: string, duration?: number) =>
    lacRecord({ DATE_TIME: localIso(2026, 3, 7, h, 0), MSISDN: msisdn, OTHER_PARTY_NUMBER: other, USAGE_TYPE: usage, CALL_DURATION: duration });

  it('counts both sides of the target into one link per other number', async () => {
    const records = [
      r(9, T, 'B', 'MOC', 60), r(10, 'B', T, 'MOC', 30), r(11, T, 'B', 'MTC', 10), r(12, 'B', T, 'SMSMT'),
      r(13, T, 'C', 'SMSMO'), r(14, 'C', T, 'GPRS', 99), r(8, T, ' ', 'MOC', 5), r(15, 'X', 'Y', 'MOC', 7),
    ];
    const result = await analyzeCallSmsLinks(records, T);
    expect(result?.summary).toMatchObject({
      totalOutgoingCalls: 1, totalIncomingCalls: 1, totalOutgoingSMS: 2, totalIncomingSMS: 0, totalUniqueContacts: 2,
    });
    // The blank other side widens the target's first time but makes no link.
    expect(result?.summary.firstSeen?.toISOString()).toBe(localIso(2026, 3, 7, 8, 0));
    const [b, c] = result!.links;
    expect(b).toMatchObject({ linkedNumber: 'B', outgoingCalls: 1, incomingCalls: 1, outgoingSMS: 1, incomingSMS: 0, totalInteractions: 4, totalCallDuration: 100 });
    expect(c).toMatchObject({ linkedNumber: 'C', outgoingSMS: 1, totalInteractions: 2, totalCallDuration: 0 });
    expect(await analyzeCallSmsLinks(records, 'nobody')).toBeNull();
  });
});

describe('a call seen on both sides of the dump', () => {
  const at = (m: number) => localIso(2026, 3, 7, 21, m);
  const r = (m: number, msisdn: string, other: string, usage: string) =>
    lacRecord({ DATE_TIME: at(m), MSISDN: msisdn, OTHER_PARTY_NUMBER: other, USAGE_TYPE: usage, CALL_DURATION: 65 });
  // A calls B with both on the cell (two records of one call); C calls B from elsewhere (B's record only);
  // B texts A with both on the cell; D receives a call from A off the cell (D's record only).
  const dump = [r(1, 'A', 'B', 'MOC'), r(1, 'B', 'A', 'MTC'), r(5, 'B', 'C', 'MTC'), r(9, 'B', 'A', 'SMSMO'), r(9, 'A', 'B', 'SMSMT'), r(12, 'D', 'A', 'MTC')];

  it.each([
    ['A', { totalOutgoingCalls: 2, totalIncomingCalls: 0, totalOutgoingSMS: 0, totalIncomingSMS: 1 }],
    ['B', { totalOutgoingCalls: 0, totalIncomingCalls: 1, totalOutgoingSMS: 1, totalIncomingSMS: 0 }],
    ['C', { totalOutgoingCalls: 1, totalIncomingCalls: 0, totalOutgoingSMS: 0, totalIncomingSMS: 0 }],
  ])('counts each call and SMS once for %s, from its caller\'s record', async (target, want) => {
    expect((await analyzeCallSmsLinks(dump, target))?.summary).toMatchObject(want);
  });

  it('counts one incoming call for a number of the sample case called once on the meeting cell', async () => {
    const { loadSampleCase } = await import('../suspects/testing/sampleCase');
    const { lac } = await loadSampleCase();
    // Jamal's 15:57 call from Rahim is in the dump as Rahim's MOC and as Jamal's MTC.
    const jamal = await analyzeCallSmsLinks(lac, '8801713667788');
    expect([jamal?.summary.totalOutgoingCalls, jamal?.summary.totalIncomingCalls]).toEqual([2, 1]);
    const rahim = jamal?.links.find((l) => l.linkedNumber === '8801711223344');
    expect([rahim?.incomingCalls, rahim?.outgoingCalls, rahim?.totalInteractions]).toEqual([1, 0, 2]);
  }, 60_000);
});

describe('talk statistics', () => {
  it('ranks numbers by calls and by positive durations', async () => {
    const rec = (msisdn: string, d?: unknown) => lacRecord({ MSISDN: msisdn, CALL_DURATION: d as number });
    const stats = await computeCallStatistics([
      rec('A', 30), rec(' A', '15.5'), rec('B'), rec('B', 'x'), rec('C', 200), rec('D', 5), rec(''),
    ]);
    expect(stats).toEqual([
      { msisdn: 'A', callCount: 2, totalDurationSec: 45.5 }, { msisdn: 'B', callCount: 2, totalDurationSec: 0 },
      { msisdn: 'C', callCount: 1, totalDurationSec: 200 }, { msisdn: 'D', callCount: 1, totalDurationSec: 5 },
    ]);
    const f = talkFindings(stats);
    expect([f.mostCalls?.msisdn, f.leastCalls?.msisdn, f.mostDuration?.msisdn, f.leastDuration?.msisdn]).toEqual(['A', 'D', 'C', 'D']);
    // Without any positive duration there is no "most", and "least" falls back to the smallest.
    const flat = talkFindings([{ msisdn: 'B', callCount: 2, totalDurationSec: 0 }]);
    expect([flat.mostDuration, flat.leastDuration?.msisdn]).toEqual([undefined, 'B']);
  });

  it.each([
    [45, '45 সেকেন্ড'], [59.4, '59 সেকেন্ড'], [59.6, '1 মিনিট'], [120, '2 মিনিট'], [125, '2 মিনিট 5 সেকেন্ড'],
    [3725, '62 মিনিট 5 সেকেন্ড'], [0, '0 সেকেন্ড'],
  ])('writes %s seconds as %s', (seconds, text) => {
    expect(bengaliDuration(seconds)).toBe(text);
  });
});

import { describe, expect, it } from 'vitest';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from './usageTypes';

// [type, outgoing call, incoming call, outgoing SMS, incoming SMS, call, SMS]
const cases: Array<[string, boolean, boolean, boolean, boolean, boolean, boolean]> = [
  ['MOC', true, false, false, false, true, false],
  ['moc', true, false, false, false, true, false],
  ['VOICE', true, false, false, false, true, false],
  ['VOICEOUT', true, false, false, false, true, false],
  ['OGCALL', true, false, false, false, true, false],
  ['CALL', true, false, false, false, true, false],
  ['MTC', false, true, false, false, true, false],
  ['CALL IN', false, true, false, false, true, false],
  ['ICCALL', false, true, false, false, true, false],
  ['VOICEIN', false, true, false, false, true, false],
  ['INCOMING CALL', false, true, false, false, true, false],
  ['VOICE INCOMING', false, false, false, false, true, false],
  ['SMSMO', false, false, true, false, false, true],
  ['SMO', false, false, true, false, false, true],
  ['SMS OUT', false, false, true, false, false, true],
  ['SMSMT', false, false, false, true, false, true],
  ['SMT', false, false, false, true, false, true],
  ['SMS IN', false, false, false, true, false, true],
  ['SMS', false, false, false, false, false, true],
  ['GPRS', false, false, false, false, false, false],
  ['', false, false, false, false, false, false],
];

describe('usage-type predicates', () => {
  it.each(cases)('%s', (type, oc, ic, os, is, call, sms) => {
    expect([isOutgoingCall(type), isIncomingCall(type), isOutgoingSMS(type), isIncomingSMS(type), isCallUsage(type), isSMSUsage(type)])
      .toEqual([oc, ic, os, is, call, sms]);
  });

  it('reads USAGE_TYPE from a record and treats a missing type as nothing', () => {
    expect(isIncomingCall({ USAGE_TYPE: 'MTC' })).toBe(true);
    expect(isCallUsage({})).toBe(false);
    expect(isSMSUsage({ USAGE_TYPE: null })).toBe(false);
  });
});

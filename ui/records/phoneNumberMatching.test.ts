import { describe, expect, it } from 'vitest';
import { getPhoneNumberVariants, normalizePhoneNumber, phoneNumbersMatch } from './phoneNumberMatching';

describe('normalizePhoneNumber', () => {
  it.each([
    ['', ''],
    ['   ', ''],
    ['+8801711234567', '1711234567'],
    ['8801711234567', '1711234567'],
    ['01711234567', '1711234567'],
    ['1711234567', '1711234567'],
    [' +880 1711-234 567 ', '1711234567'],
    ['017112345670', '7112345670'], // trunk 0 off, then the 11-digit rule
    ['0171123', '0171123'], // 7 characters: the trunk stays
    ['12345', '12345'],
    ['abc', 'abc'],
    ['  ab12 ', 'ab12'],
    ['880123456', '880123456'], // 9 characters: 880 stays
    ['4412345678901', '4412345678901'],
  ])('%j -> %j', (input, expected) => {
    expect(normalizePhoneNumber(input)).toBe(expected);
  });

  it('gives one form for the three spellings of a mobile number', () => {
    const forms = ['+8801911223344', '8801911223344', '01911223344'].map(normalizePhoneNumber);
    expect(new Set(forms)).toEqual(new Set(['1911223344']));
  });
});

describe('phoneNumbersMatch', () => {
  it.each([
    ['01711234567', '+8801711234567', true],
    ['8801711234567', '1711234567', true],
    ['', '01711234567', false],
    ['01711234567', '  ', false],
    // Two full national numbers: only equality counts (different operators, same tail).
    ['01711234567', '01911234567', false],
    ['+8801711234567', '01811234567', false],
    // Shorter forms: the tail rule, k = max(7, shorter - 2).
    ['123456789', '993456789', true], // 9 and 9: last 7 equal
    ['123456789', '123456788', false], // last digit differs
    ['1234567', '01711234567', true], // 7 against 10: last 7
    ['7123456', '01711234567', false],
    ['71234567', '01711234567', true], // 8 vs 10: k = 7
    ['123456', '123456', true], // equal texts below 7 characters
    ['123456', '0123456', false], // too short for the tail rule
    ['+44 7700 900123', '447700900123', true],
  ])('%j vs %j -> %s', (a, b, expected) => {
    expect(phoneNumbersMatch(a, b)).toBe(expected);
    expect(phoneNumbersMatch(b, a)).toBe(expected);
  });
});

describe('getPhoneNumberVariants', () => {
  it.each([
    ['', []],
    ['01711234567', ['01711234567', '1711234567', '880' + '1711234567', '+8801711234567']],
    ['+8801711234567', ['+8801711234567', '1711234567', '01711234567', '8801711234567']],
    ['1711234567', ['1711234567', '01711234567', '8801711234567', '+8801711234567']],
    [' 12345 ', ['12345']],
    ['447700900123', ['447700900123']],
  ])('%j -> %j', (input, expected) => {
    expect(getPhoneNumberVariants(input as string)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { CDR_HEADER_ALIASES, looksLikeDataCell, matchCdrHeader, resolveCdrHeader } from './cdrHeaders';

describe('CDR_HEADER_ALIASES', () => {
  it('holds 121 spellings, all lower-case', () => {
    expect(CDR_HEADER_ALIASES).toHaveLength(121);
    for (const [spelling] of CDR_HEADER_ALIASES) expect(spelling).toBe(spelling.toLowerCase());
  });
});

describe('resolveCdrHeader', () => {
  it.each([
    ['Start Time', 'START_DTTIME'],
    ['A Party', 'APARTY'],
    ['B Party', 'BPARTY'],
    ['Duration', 'CALL_DURATION'],
    ['Call Type', 'USAGE_TYPE'],
    ['CALL_DURATION', 'CALL_DURATION'],
    ['  msisdn  ', 'APARTY'],
    ['Other-Party.Number', 'BPARTY'],
    ['Cell ID', 'CISTARTA'],
    ['LAC', 'LACSTARTA'],
    ['eNodeB', 'LACSTARTA'],
    ['Network Type', 'NETWORK_TYPE'],
    ['IMEI_SV', 'IMEI'],
    ['Subscriber Address', 'ADDRESS'],
    ['Data Volume', 'DATA_KB'],
    ['Calling Party Number', 'APARTY'],
    // A contained spelling needs 3 characters: "ci" is no part of "Special" or "Official".
    ['Special Info', null],
    ['Official Remarks', null],
    ['Call Date', 'START_DTTIME'],
    ['A Number', 'APARTY'],
    ['B Number', 'BPARTY'],
    ['Cell Site Info', 'CISTARTA'],
    ['Called Party Number', 'BPARTY'],
    ['Remarks', null],
    ['', null],
    ['   ', null],
    ['constructor', null],
    ['__proto__', null],
    ['toString', null],
  ])('%j gives %s', (header, field) => {
    expect(resolveCdrHeader(header)).toBe(field);
  });

  it('tells exact and alias matches from fuzzy ones', () => {
    expect(matchCdrHeader('Cell ID')).toEqual({ field: 'CISTARTA', exact: true });
    expect(matchCdrHeader('Cell Site Info')).toEqual({ field: 'CISTARTA', exact: false });
    expect(matchCdrHeader('Duration (sec)')).toEqual({ field: 'CALL_DURATION', exact: true });
  });
});

describe('looksLikeDataCell', () => {
  it.each([
    ['', false],
    ['Start Time', false],
    ['COL_3', false],
    ['Grameenphone', false],
    ['2024-03-01 10:15:00', true],
    ['25/12/2023 10:30', true],
    ['42', true],
    ['12.5 sec', true],
    ['+880 1712-345678', true],
    ['01712345678', true],
    ['470010123456789', true],
    ['880171234567', true],
  ])('%j is data: %s', (text, expected) => {
    expect(looksLikeDataCell(text)).toBe(expected);
  });
});

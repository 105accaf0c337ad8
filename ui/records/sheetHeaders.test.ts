// The header-row choice and cell conversions the sheet sources share.
import { describe, expect, it } from 'vitest';
import { chooseHeaderRow, readLeadingNumber } from './sheetHeaders';

describe('header row choice', () => {
  const ipdrKeys = { isKey: (t: string) => ['MSISDN', 'Start Time', 'Server IP', 'URL'].includes(t), prefixes: ['msisd', 'start', 'serve', 'url'] };
  it.each([
    ['two title lines above the header', [['IPDR Report'], ['Period: 01-03-2026 to 15-03-2026'], ['MSISDN', 'Start Time', 'Server IP', 'URL'], ['1', '2', '3', '4']], 2],
    ['no row with more than three cells', [['a', 'b'], ['c']], 0],
    ['blank rows above the header are not counted', [[], [], [], [], [], ['MSISDN', 'Start Time', 'Server IP', 'URL']], 5],
    ['a header below ten non-blank rows is not looked at', [...Array.from({ length: 10 }, (_, i) => [`Title line ${i}`]), ['MSISDN', 'Start Time', 'Server IP', 'URL']], 0],
    ['ties keep the earlier row', [['x', 'y', 'z', 'w'], ['p', 'q', 'r', 's']], 0],
    ['numbers score less than titles', [['1', '2', '3', '4', '5'], ['MSISDN', 'Start Time', 'Server IP', 'URL']], 1],
  ])('%s', (_name, rows, expected) => expect(chooseHeaderRow(rows as string[][], ipdrKeys)).toBe(expected));
});

describe('cell conversions', () => {
  it.each([
    [1234, 1234], ['12,345', 12345], ['1,234,567.5', 1234567.5], ['12,34', 12], ['443/tcp', 443], ['-7', -7],
    ['abc', undefined], ['', undefined], [' 80 ', 80], ['1e3', 1000],
  ])('number %j -> %j', (cell, n) => expect(readLeadingNumber(cell)).toBe(n));
});

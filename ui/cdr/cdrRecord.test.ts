import { describe, expect, it } from 'vitest';
import { isValidCDRRecord } from './cdrRecord';

const base = { START_DTTIME: '2024-03-01 10:15:00', APARTY: '01712345678', BPARTY: '01812345678', USAGE_TYPE: 'MOC' };

describe('isValidCDRRecord', () => {
  it.each([
    ['a complete record', base, true],
    ['B party only', { ...base, APARTY: '' }, true],
    ['A party only', { ...base, BPARTY: '  ' }, true],
    ['no party', { ...base, APARTY: '', BPARTY: ' ' }, false],
    ['an unreadable time', { ...base, START_DTTIME: 'N/A' }, false],
    ['a blank time', { ...base, START_DTTIME: ' ' }, false],
    ['no usage type', { ...base, USAGE_TYPE: '' }, false],
    ['a number as party', { ...base, APARTY: 1712345678, BPARTY: '' }, false],
    ['nothing', null, false],
  ])('%s', (_label, record, expected) => {
    expect(isValidCDRRecord(record as Record<string, unknown> | null)).toBe(expected);
  });
});

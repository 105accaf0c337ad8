import { describe, expect, it } from 'vitest';
import { parseDate } from '../base/dateUtils';
import { recordTime } from './lacTime';

describe('record times', () => {
  it.each([
    '2026-03-07T15:04:12.000Z', '2024-02-29T23:59:59.999Z', '2023-02-29T10:00:00.000Z', '2026-04-31T10:00:00.000Z',
    '2026-13-01T10:00:00.000Z', '0099-01-01T00:00:00.000Z', '2026-03-07T24:00:00.000Z', '2026-03-07 15:04:12', '07/03/2026 21:05',
    '20260307210500', 'n/a', '', '2026-03-07T15:04:12.000+06:00', '1900-02-29T10:00:00.000Z', '2000-02-29T10:00:00.000Z',
    '2100-02-29T10:00:00.000Z', '2026-02-28T00:00:00.000Z', '2026-06-31T00:00:00.000Z', '2026-12-31T23:59:59.999Z', '2026-01-00T00:00:00.000Z',
  ])('reads %j as the general reader does', (text) => {
    expect(recordTime(text)).toEqual(parseDate(text)?.getTime() ?? NaN);
  });
});

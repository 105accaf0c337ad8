import { describe, expect, it } from 'vitest';
import { formatDateTime, formatEpochDateTime, parseDate } from './dateUtils';

// Expected instants are built with the local-time constructor, so the same
// table holds in every time zone the suite runs under.
const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0, ms = 0) =>
  new Date(y, mo - 1, d, h, mi, s, ms).getTime();
const utc = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0, ms = 0) =>
  Date.UTC(y, mo - 1, d, h, mi, s, ms);

const cases: Array<[string, unknown, number | null]> = [
  // step 1: values that are not texts
  ['date object keeps its instant', new Date(utc(2023, 3, 4, 5, 6, 7)), utc(2023, 3, 4, 5, 6, 7)],
  ['invalid date object', new Date(NaN), null],
  ['number is epoch milliseconds', 1700000000000, 1700000000000],
  ['zero is the epoch', 0, 0],
  ['NaN', NaN, null],
  ['empty text', '', null],
  ['blank text', '   ', null],
  ['null', null, null],
  ['undefined', undefined, null],
  ['object', { a: 1 }, null],
  // step 2.1: year first
  ['year first with time is local', '2023-01-05 08:00:00', local(2023, 1, 5, 8)],
  ['year first with HH:MM', '2023-01-05 08:00', local(2023, 1, 5, 8)],
  ['year first with dashes, no time, is UTC midnight', '2023-01-05', utc(2023, 1, 5)],
  ['year first with slashes, no time, is local midnight', '2023/01/05', local(2023, 1, 5)],
  ['year first with slashes and time', '2023/01/05 23:59:59', local(2023, 1, 5, 23, 59, 59)],
  ['year first, single-digit month and day', '2023-1-5 7:05', local(2023, 1, 5, 7, 5)],
  ['fraction of seconds', '2023-01-05 08:00:00.250', local(2023, 1, 5, 8, 0, 0, 250)],
  // step 2.2: day first
  ['day first with slashes and time', '25/12/2023 10:30', local(2023, 12, 25, 10, 30)],
  ['day first with dashes, no time', '25-12-2023', local(2023, 12, 25)],
  ['word after the time is ignored', '25-12-2023 10:30:00 PM', local(2023, 12, 25, 10, 30)],
  ['day first, two-digit year', '25/12/23 10:30', local(2023, 12, 25, 10, 30)],
  ['13th is day first', '13/01/2024', local(2024, 1, 13)],
  // step 2.3: month first when both pieces are at most 12
  ['both at most 12 is month first', '05/01/2023', local(2023, 5, 1)],
  ['month first with time', '12/11/2023 18:45:10', local(2023, 12, 11, 18, 45, 10)],
  ['leap day', '29/02/2024', local(2024, 2, 29)],
  // step 2 invalid results fall through
  ['month above 12 either way', '13/13/2023', null],
  ['day above 31', '32/12/2023', null],
  ['31st of April is refused', '31/04/2023', null],
  ['29 February of a common year', '29/02/2023', null],
  ['unreadable time', '25/12/2023 25:00', null],
  ['minutes out of range', '25/12/2023 10:60', null],
  ['four pieces', '2023-01-05-07', null],
  // step 3: yyyymmddHHMMSS
  ['compact 14 characters', '20231225103000', local(2023, 12, 25, 10, 30)],
  ['compact with month 13', '20231331103000', null],
  ['compact 31st of April', '20230431103000', null],
  ['compact with a letter', '2023122510300x', null],
  ['phone number of 14 characters', '+8801711234567', null],
  // step 4: ISO date-times
  ['ISO with Z', '2023-12-25T10:30:00Z', utc(2023, 12, 25, 10, 30)],
  ['ISO with fraction and Z', '2023-12-25T10:30:00.123Z', utc(2023, 12, 25, 10, 30, 0, 123)],
  ['ISO with +06:00', '2023-12-25T10:30:00+06:00', utc(2023, 12, 25, 4, 30)],
  ['ISO with -0500', '2023-12-25T10:30-0500', utc(2023, 12, 25, 15, 30)],
  ['ISO without zone is local', '2023-12-25T10:30:00', local(2023, 12, 25, 10, 30)],
  ['ISO hours and minutes only', '2023-12-25T10:30', local(2023, 12, 25, 10, 30)],
  ['ISO blank with offset', '2023-12-25 10:30:00+06:00', utc(2023, 12, 25, 4, 30)],
  ['ISO invalid day', '2023-02-30T10:30:00Z', null],
  ['ISO bad zone', '2023-12-25T10:30:00Q', null],
  // step 4: English forms
  ['day month-name year time', '25 December 2023 10:30', local(2023, 12, 25, 10, 30)],
  ['month-name day, year', 'December 25, 2023', local(2023, 12, 25)],
  ['short month with time', 'Dec 25, 2023 10:30:15', local(2023, 12, 25, 10, 30, 15)],
  ['dashed month name', '25-Dec-2023', local(2023, 12, 25)],
  ['12-hour clock', 'Dec 25, 2023 10:30 PM', local(2023, 12, 25, 22, 30)],
  ['12 AM is midnight', '25 Dec 2023 12:05 am', local(2023, 12, 25, 0, 5)],
  ['date text of the page', 'Mon Dec 25 2023 10:30:00 GMT+0600 (Bangladesh Standard Time)', utc(2023, 12, 25, 4, 30)],
  ['UTC word', '25 Dec 2023 10:30 UTC', utc(2023, 12, 25, 10, 30)],
  ['English 31 April', '31 April 2023', null],
  // no date at all
  ['plain word', 'hello', null],
  ['bare number text', '2023', null],
  ['negative number text', '-5', null],
  ['phone number', '01711234567', null],
  ['month name alone', 'December', null],
];

describe('parseDate', () => {
  it.each(cases)('%s', (_name, input, expected) => {
    const d = parseDate(input);
    expect(d === null ? null : d.getTime()).toBe(expected);
  });

  it('ignores blanks around the text', () => {
    expect(parseDate('  25/12/2023 10:30  ')?.getTime()).toBe(local(2023, 12, 25, 10, 30));
  });

  it('returns a new date object, not the one given', () => {
    const given = new Date(utc(2023, 1, 1));
    const got = parseDate(given);
    expect(got).not.toBe(given);
    expect(got?.getTime()).toBe(given.getTime());
  });
});

describe('formatDateTime', () => {
  it.each([
    ['2023-12-25 09:05:07', '25/12/2023 09:05:07'],
    ['25/12/2023 10:30', '25/12/2023 10:30:00'],
    ['05/01/2023', '01/05/2023 00:00:00'],
    ['not a date', 'not a date'],
    ['', ''],
  ])('%s -> %s', (input, expected) => {
    expect(formatDateTime(input)).toBe(expected);
  });

  it('writes a local instant', () => {
    expect(formatDateTime(new Date(2024, 0, 2, 3, 4, 5))).toBe('02/01/2024 03:04:05');
  });
});

describe('formatEpochDateTime', () => {
  it('writes local date and time of the instant', () => {
    expect(formatEpochDateTime(local(2024, 2, 29, 23, 59, 1))).toBe('29/02/2024 23:59:01');
  });
  it.each([[NaN], ['123'], [undefined], [Infinity]])('%s gives N/A', (v) => {
    expect(formatEpochDateTime(v)).toBe('N/A');
  });
});

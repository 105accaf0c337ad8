import { describe, expect, it } from 'vitest';
import { detectSameNumberABParty, filterSameNumberScope, LAC_SAME_NUMBER_FIELDS, normalizeBdNumber } from './sameNumber';

describe('normalizeBdNumber', () => {
  it.each([
    ['+880 1711-234567', '8801711234567'], ['01711234567', '8801711234567'], ['8801711234567', '8801711234567'],
    ['1711234567', '1711234567'], ['12345', ''], ['', ''], [null, ''], [undefined, ''], [8801711234567, '8801711234567'],
    ['  NAGAD  ', ''],
  ])('%j -> %j', (value, out) => expect(normalizeBdNumber(value)).toBe(out));
});

type Rec = { MSISDN?: string; OTHER_PARTY_NUMBER?: string; DATE_TIME?: string; USAGE_TYPE?: string; LAC?: string; CELL_ID?: string };
const rec = (a: string, b: string, time = '2026-03-07 21:00:00', usage = 'MOC', lac = '1200', cell = '14845'): Rec => ({
  MSISDN: a, OTHER_PARTY_NUMBER: b, DATE_TIME: time, USAGE_TYPE: usage, LAC: lac, CELL_ID: cell,
});
const detect = (records: Rec[], extra: Partial<Parameters<typeof detectSameNumberABParty>[1]> = {}) =>
  detectSameNumberABParty(records, { ...LAC_SAME_NUMBER_FIELDS, ...extra });

describe('detectSameNumberABParty', () => {
  it('lists a number seen on both sides with its counts, activities, times and last written form', () => {
    const records = [
      rec('01711223344', '8801713667788', '2026-03-07 21:05:00', 'MOC'),
      rec('8801713667788', '+880 1711-223344', '2026-03-07 22:10:00', 'MTC'),
      rec('8801711223344', '8801555000000', '2026-03-07 23:00:00', ''),
      rec('8801799000000', '8801555000001'),
    ];
    const out = detect(records);
    // Rahim was last named on the A side: his first A form is the label.
    expect(out.map((e) => e.number)).toEqual(['01711223344', '8801713667788']);
    const [rahim, jamal] = out;
    expect(rahim).toMatchObject({ type: 'dual_role', recordCount: 3, countAsAParty: 2, countAsBParty: 1 });
    expect(rahim.activityBreakdown).toEqual({ MOC: 1, MTC: 1, Unknown: 1 });
    expect(rahim.records).toEqual([records[0], records[1], records[2]]);
    expect(rahim.firstSeen?.getTime()).toBe(new Date(2026, 2, 7, 21, 5).getTime());
    expect(rahim.lastSeen?.getTime()).toBe(new Date(2026, 2, 7, 23, 0).getTime());
    // Last record naming Jamal has him on the A side: his first A form stands.
    expect(jamal).toMatchObject({ number: '8801713667788', recordCount: 2, countAsAParty: 1, countAsBParty: 1 });
  });

  it.each([
    ['same number on both sides of one record', [rec('01711223344', '8801711223344')], [{ type: 'same_record', recordCount: 2, countAsAParty: 2, countAsBParty: 2 }]],
    ['a number only ever on the A side', [rec('01711223344', '01800000001'), rec('01711223344', '01800000002')], []],
    ['short numbers take part in nothing', [rec('12345', '99999'), rec('99999', '12345')], []],
  ])('%s', (_name, records, expected) => {
    expect(detect(records as Rec[])).toEqual(expected.map((e) => expect.objectContaining(e)));
  });

  it('filters by place exactly and by local days, dropping unreadable times only when a date is set', () => {
    const records = [
      rec('01711223344', '01713667788', '2026-03-07 23:59:59', 'MOC', '131'),
      rec('01711223344', '01713667788', 'unknown', 'MOC', '00131'),
      rec('01713667788', '01711223344', '2026-03-08 00:00:00', 'MOC', '00131'),
    ];
    const scope = (extra: object) => filterSameNumberScope(records, { ...LAC_SAME_NUMBER_FIELDS, ...extra });
    expect(scope({ placeValues: ['00131', ''] })).toEqual([records[1], records[2]]);
    expect(scope({ placeValues: [' ', '  '] })).toHaveLength(3);
    expect(scope({ dateTo: '2026-03-07' })).toEqual([records[0]]);
    expect(scope({ dateFrom: '2026-03-08' })).toEqual([records[2]]);
    expect(scope({})).toHaveLength(3);
  });
});

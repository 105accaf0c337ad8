import { describe, expect, it } from 'vitest';
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import {
  detectSameNumberABParty, LAC_SAME_NUMBER_FIELDS, normalizeBdNumber, scanSameNumbers, scanSameNumbersSliced,
  type SameNumberABPartyEntry, type SameNumberOptions,
} from './sameNumber';
import { filterSameNumberScope } from './testing/sameNumberRecords';
import { CancelledRun, createTimeSlicer } from './timeSlicer';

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

/** The rule step by step, with no shortcut: the oracle of the optimised scan. */
function straightforward<R>(records: readonly R[], o: SameNumberOptions): SameNumberABPartyEntry<R>[] {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const t = (v: unknown) => (v == null ? '' : String(v).trim());
  const time = (r: R) => parseDate(get(r, o.timeField))?.getTime() ?? NaN;
  let kept = records.filter((r) => !o.placeFields || ((!t(o.placeValues?.[0]) || t(get(r, o.placeFields[0])) === t(o.placeValues?.[0]))
    && (!t(o.placeValues?.[1]) || t(get(r, o.placeFields[1])) === t(o.placeValues?.[1]))));
  if (o.dateFrom || o.dateTo) {
    kept = kept.filter((r) => !Number.isNaN(time(r)) && !(o.dateFrom && time(r) < startOfLocalDay(o.dateFrom))
      && !(o.dateTo && time(r) > endOfLocalDay(o.dateTo)));
  }
  const firstA = new Map<string, string>();
  const firstB = new Map<string, string>();
  for (const r of kept) {
    const a = normalizeBdNumber(get(r, o.aField));
    const b = normalizeBdNumber(get(r, o.bField));
    if (a && !firstA.has(a)) firstA.set(a, t(get(r, o.aField)));
    if (b && !firstB.has(b)) firstB.set(b, t(get(r, o.bField)));
  }
  const groups = new Map<string, { label: string; list: R[] }>();
  for (const r of kept) {
    for (const [side, first] of [[o.aField, firstA], [o.bField, firstB]] as const) {
      const num = normalizeBdNumber(get(r, side));
      if (!num || !firstA.has(num) || !firstB.has(num)) continue;
      const g = groups.get(num) ?? { label: '', list: [] };
      groups.set(num, g);
      g.list.push(r);
      g.label = first.get(num)!;
    }
  }
  return [...groups].map(([num, g]) => {
    const times = g.list.map(time).filter((x) => !Number.isNaN(x));
    const activityBreakdown: Record<string, number> = {};
    for (const r of g.list) activityBreakdown[t(get(r, o.activityField)) || 'Unknown'] = (activityBreakdown[t(get(r, o.activityField)) || 'Unknown'] ?? 0) + 1;
    return {
      number: g.label,
      type: g.list.some((r) => normalizeBdNumber(get(r, o.aField)) === normalizeBdNumber(get(r, o.bField))) ? 'same_record' : 'dual_role',
      recordCount: g.list.length,
      countAsAParty: g.list.filter((r) => normalizeBdNumber(get(r, o.aField)) === num).length,
      countAsBParty: g.list.filter((r) => normalizeBdNumber(get(r, o.bField)) === num).length,
      activityBreakdown,
      records: g.list,
      firstSeen: times.length ? new Date(Math.min(...times)) : undefined,
      lastSeen: times.length ? new Date(Math.max(...times)) : undefined,
    };
  });
}

/** A generated dump: a small pool of numbers in every written form, times in three forms and some unreadable. */
function generated(n: number): Rec[] {
  let x = 42;
  const rand = (k: number) => ((x = (x * 1103515245 + 12345) % 2147483648), Math.floor((x / 2147483648) * k));
  const forms = (d: string) => [`0${d}`, `880${d}`, `+880 ${d.slice(0, 4)}-${d.slice(4)}`, ` 880${d} `, d];
  const pool = Array.from({ length: 60 }, (_, i) => String(1711000000 + i * 7919));
  const num = () => (rand(10) === 0 ? '12345' : forms(pool[rand(pool.length)])[rand(5)]);
  const time = (i: number) => {
    const day = 1 + (i % 9);
    return [`2026-03-0${day} 0${i % 10}:15:00`, new Date(Date.UTC(2026, 2, day, i % 24, 7)).toISOString(), `0${day}/03/2026 11:00`, 'soon'][i % 4];
  };
  return Array.from({ length: n }, (_, i) => rec(num(), num(), time(i), ['MOC', 'MTC', '', 'SMSMO'][rand(4)], ['1200', ' 1200', '00131'][rand(3)], ['14845', '99'][rand(2)]));
}

describe('the scan against the rule step by step', () => {
  const records = generated(3000);
  const cases: Array<[string, Partial<SameNumberOptions>]> = [
    ['no filter', {}],
    ['a place', { placeValues: ['1200', ''] }],
    ['place and cell', { placeValues: ['00131', '99'] }],
    ['a date range', { dateFrom: '2026-03-02', dateTo: '2026-03-06' }],
    ['only a to-date', { dateTo: '2026-03-04' }],
    ['place and from-date', { placeValues: ['1200', '14845'], dateFrom: '2026-03-05' }],
  ];
  it.each(cases)('%s: same entries, in the same order, and the same count', async (_name, extra) => {
    const o = { ...LAC_SAME_NUMBER_FIELDS, ...extra };
    const expected = straightforward(records, o);
    expect(expected.length).toBeGreaterThan(0);
    const scan = scanSameNumbers(records, o);
    expect(scan.entries).toEqual(expected);
    expect(scan.scopeCount).toBe(filterSameNumberScope(records, o).length);
    // In slices of no budget at all: every step yields to the event loop.
    const progress: number[] = [];
    const sliced = await scanSameNumbersSliced(records, o, createTimeSlicer(0), (d) => progress.push(d));
    expect(sliced).toEqual(scan);
    expect(progress).toEqual([...progress].sort((p, q) => p - q));
    expect(progress.every((p) => p >= 0 && p < 1)).toBe(true);
  });

  it('a cancelled run ends with CancelledRun and never answers', async () => {
    const slicer = createTimeSlicer(0);
    const run = scanSameNumbersSliced(generated(20_000), LAC_SAME_NUMBER_FIELDS, slicer);
    slicer.cancel();
    await expect(run).rejects.toBeInstanceOf(CancelledRun);
  });
});

import { describe, expect, it } from 'vitest';
import { detailPeakHours, hourRunsText, summaryPeakHours } from './peakHours';

const hours = (set: Record<number, number>, rest = 0) => Array.from({ length: 24 }, (_, h) => set[h] ?? rest);

describe('peak hours', () => {
  it.each([
    ['no calls', hours({}), 'No significant call activity'],
    ['a run of three above 1.5 x the mean', hours({ 9: 10, 10: 12, 11: 11 }, 1), '09:00 - 11:59'],
    ['all equal: the busiest three by the 0.8 and 0.7 rules', hours({}, 2), '00:00 - 02:59'],
    ['one hour only', hours({ 3: 1 }), '03:00'],
    ['two separate peaks', hours({ 8: 20, 20: 20 }, 1), '08:00, 20:00'],
    ['no hour above the threshold, second within 0.8, third below 0.7', hours({ 4: 20, 9: 17 }, 13), '04:00, 09:00'],
  ])('summary: %s', (_name, counts, text) => {
    expect(summaryPeakHours(counts)).toBe(text);
  });

  it.each([
    ['no calls', hours({}), 'No significant activity'],
    ['calls only at 03:00 (mean below 1)', hours({ 3: 4 }), '03:00'],
    ['6 at 10:00 and 5 at 15:00', hours({ 10: 6, 15: 5 }), '10:00, 15:00'],
    ['twenty hours of 1 call: all at the highest count', hours({ 0: 0, 1: 0, 12: 0, 13: 0 }, 1), '02:00 - 11:59, 14:00 - 23:59'],
    ['flat: the busiest and the first runner-up within 0.7', hours({ 7: 10, 19: 9 }, 9), '00:00, 07:00'],
  ])('detail: %s', (_name, counts, text) => {
    expect(detailPeakHours(counts)).toBe(text);
  });

  it('writes runs and single hours in hour order', () => {
    expect(hourRunsText([23, 0, 1, 5])).toBe('00:00 - 01:59, 05:00, 23:00');
  });
});

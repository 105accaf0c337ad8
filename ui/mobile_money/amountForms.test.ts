import { describe, expect, it } from 'vitest';
import { formatAiMoney, formatAxisMoney, formatBengaliCount, formatCompactKMB, formatMoney, formatShortMoney } from './amountForms';
import { formatCompactAmount } from './graphLayout';

describe('amount forms', () => {
  it.each([
    // value, money, axis, short, ai
    [1234.5, 'BDT 1,234.50', '1,234.50', 'BDT 1,234.50', 'BDT 1234.50'],
    [-25000, 'BDT -25,000.00', '-25,000.00', 'BDT -25,000.00', 'BDT -25000.00'],
    [0, 'BDT 0.00', '0.00', 'BDT 0.00', 'BDT 0.00'],
    [undefined, 'N/A', 'N/A', 'BDT 0.00', 'N/A'],
    [NaN, 'N/A', 'N/A', 'BDT 0.00', 'N/A'],
    ['12', 'N/A', 'N/A', 'BDT 0.00', 'N/A'],
  ])('%s', (value, money, axis, short, ai) => {
    expect([formatMoney(value, 'en-US'), formatAxisMoney(value, 'en-US'), formatShortMoney(value, 'en-US'), formatAiMoney(value)])
      .toEqual([money, axis, short, ai]);
  });

  it.each([
    [1_500_000, '1.5M'], [2_000_000_000, '2.0B'], [999_999_999, '1000.0M'], [1_000, '1.0K'], [999, '999'], [12.6, '13'],
    [-5_000, '-5000'], [undefined, '0'],
  ])('compact K/M/B of %s is %s', (value, text) => {
    expect(formatCompactKMB(value)).toBe(text);
  });

  it('writes Bengali counts in Bengali digits with Indian grouping', () => {
    expect(formatBengaliCount(1234567)).toBe('১২,৩৪,৫৬৭');
    expect(formatBengaliCount(42.4)).toBe('৪২');
    expect(formatBengaliCount(undefined)).toBe('০');
    expect(formatBengaliCount('7')).toBe('০');
  });

  it('keeps the crore/lakh form apart from the K/M/B form', () => {
    expect([formatCompactAmount(1_500_000), formatCompactKMB(1_500_000)]).toEqual(['15.0L', '1.5M']);
  });
});

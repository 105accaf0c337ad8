import { expect, it } from 'vitest';
import { groupDigits } from './amountText';

it.each([
  [0, '0'], [999, '999'], [1000, '1,000'], [50_000, '50,000'], [1_234_567, '1,234,567'], [-2500, '-2,500'], [1234.5, '1,234.5'], [0.125, '0.125'], [1e16, '10,000,000,000,000,000'],
])('%d -> %s', (n, text) => expect(groupDigits(n)).toBe(text));

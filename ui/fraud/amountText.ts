// Amounts in texts with the display locale's digit grouping (50,000). Whole
// amounts, nearly all of them, are grouped by hand: a formatter call per
// event is a large share of building a 100,000-event timeline.
const grouping = new Intl.NumberFormat('en-US');

export function groupDigits(n: number): string {
  if (!Number.isInteger(n) || Math.abs(n) >= 1e15) return grouping.format(n);
  const digits = String(Math.abs(n));
  let out = '';
  for (let i = 0; i < digits.length; i++) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? `-${out}` : out;
}

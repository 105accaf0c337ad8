// The number form the same-number rule and the number matches compare: the
// digits of a Bangladeshi number with the 880 prefix.

function allDigits(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 48 || c > 57) return false;
  }
  return true;
}

/** Digits of a Bangladeshi number with the 880 prefix; "" for no number. */
export function normalizeBdNumber(value: unknown): string {
  const raw = value == null ? '' : String(value);
  // Most cells are bare digits already: no new string for them.
  const digits = allDigits(raw) ? raw : raw.trim().replace(/\D/g, '');
  if (digits.length < 10) return '';
  if (digits.startsWith('880')) return digits;
  if (digits.startsWith('0')) return `88${digits}`;
  return digits;
}

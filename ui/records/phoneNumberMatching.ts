// Phone-number spellings: watchlists, case files and imported records write
// one Bangladeshi number as "+8801711...", "8801711...", "01711..." or
// "1711...". These functions bring them to one national form and compare.
// No React here: the CDR grid and the entity profiler call them in loops.

const MIN_SIGNIFICANT = 7;

/** The national form of a number ("1711234567"), or the trimmed text when too little of it is a number. */
export function normalizePhoneNumber(text: string): string {
  if (typeof text !== 'string' || text === '') return '';
  const trimmed = text.trim();
  let d = trimmed.replace(/[^0-9+]/g, '');
  if (d.startsWith('+')) d = d.slice(1);
  if (d === '') return trimmed;
  if (d.startsWith('880') && d.length >= 13) d = d.slice(3);
  if (d.startsWith('0') && d.length >= 11) d = d.slice(1);
  if (d.length === 11 && d.startsWith('1')) d = d.slice(1);
  if (d.startsWith('0') && d.length >= 10) d = d.slice(1);
  return d.length < MIN_SIGNIFICANT ? trimmed : d;
}

const FULL_NATIONAL = /^\d{10}$/;

/**
 * Whether two spellings name one number. Equal national forms match; two
 * full national numbers (10 digits each) match only when equal, since the
 * tail rule would otherwise join different subscribers of different
 * operators (01711234567 and 01911234567). Otherwise a shorter, partly
 * written number matches on its last digits.
 */
export function phoneNumbersMatch(a: string, b: string): boolean {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  if (a.trim() === '' || b.trim() === '') return false;
  return normalizedNumbersMatch(normalizePhoneNumber(a), normalizePhoneNumber(b));
}

/**
 * phoneNumbersMatch on texts already brought to their national form: loops
 * over many records normalise each distinct number once and compare here.
 */
export function normalizedNumbersMatch(na: string, nb: string): boolean {
  if (na === '' || nb === '') return false;
  if (na === nb) return true;
  if (FULL_NATIONAL.test(na) && FULL_NATIONAL.test(nb)) return false;
  if (na.length < MIN_SIGNIFICANT || nb.length < MIN_SIGNIFICANT) return false;
  const k = Math.max(MIN_SIGNIFICANT, Math.min(na.length, nb.length) - 2);
  return na.slice(-k) === nb.slice(-k);
}

/** The spellings under which a number may be stored, the given one first, without repeats. */
export function getPhoneNumberVariants(text: string): string[] {
  if (typeof text !== 'string' || text.trim() === '') return [];
  const trimmed = text.trim();
  const out: string[] = [trimmed];
  const add = (v: string) => {
    if (v !== '' && !out.includes(v)) out.push(v);
  };
  const n = normalizePhoneNumber(trimmed);
  add(n);
  if (n.length === 10 && n.startsWith('1')) {
    add('0' + n);
    add('880' + n);
    add('+880' + n);
  }
  return out;
}

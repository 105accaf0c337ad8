// One key per account across statements: "01819556677", "8801819556677" and
// "+880 1819-556677" are one account.

/** A phone number by its last ten digits; other texts without case or blanks. */
export function accountKey(account: string): string {
  const squeezed = account.replace(/[\s+-]/g, '');
  if (/^\d{10,}$/.test(squeezed)) return squeezed.slice(-10);
  return account.trim().toLowerCase().replace(/\s+/g, '');
}

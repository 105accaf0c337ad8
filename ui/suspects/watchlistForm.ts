// Checks of the suspect form, in the order the form reports them.
import type { NewWatchlistSuspect } from '../records/watchlistTypes';

export interface WatchlistFormInput {
  name: string;
  msisdns: string;
  imeis: string;
  notes: string;
  isShared: boolean;
}

function entries(text: string): string[] {
  return text
    .split(',')
    .map((v) => v.trim())
    .filter((v) => v !== '');
}

const MSISDN = /^\d{11,15}$/;
const IMEI = /^\d{14,16}$/;

/** The suspect the form delivers, or the first error text. */
export function validateWatchlistForm(input: WatchlistFormInput): { suspect: NewWatchlistSuspect } | { error: string } {
  const name = input.name.trim();
  if (name === '') return { error: 'Suspect Name/Alias is required.' };
  const msisdns = entries(input.msisdns);
  const imeis = entries(input.imeis);
  if (msisdns.length === 0 && imeis.length === 0) return { error: 'At least one MSISDN or IMEI must be provided.' };
  if (msisdns.some((m) => !MSISDN.test(m))) return { error: 'Invalid MSISDN format. Ensure numbers are 11-15 digits.' };
  if (imeis.some((m) => !IMEI.test(m))) return { error: 'Invalid IMEI format. Ensure numbers are 14-16 digits.' };
  return { suspect: { name, msisdns, imeis, notes: input.notes.trim(), isShared: input.isShared } };
}

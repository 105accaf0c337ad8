import { describe, expect, it } from 'vitest';
import { validateWatchlistForm } from './watchlistForm';

const base = { name: 'Ali', msisdns: '', imeis: '', notes: '', isShared: false };

describe('validateWatchlistForm', () => {
  it.each([
    [{ name: '   ', msisdns: '01711234567' }, 'Suspect Name/Alias is required.'],
    [{ msisdns: ' , ,', imeis: ',' }, 'At least one MSISDN or IMEI must be provided.'],
    [{ msisdns: '01711 234567' }, 'Invalid MSISDN format. Ensure numbers are 11-15 digits.'],
    [{ msisdns: '0171123456' }, 'Invalid MSISDN format. Ensure numbers are 11-15 digits.'],
    [{ msisdns: '+8801711234567' }, 'Invalid MSISDN format. Ensure numbers are 11-15 digits.'],
    [{ msisdns: '1234567890123456' }, 'Invalid MSISDN format. Ensure numbers are 11-15 digits.'],
    [{ imeis: '1234567890123' }, 'Invalid IMEI format. Ensure numbers are 14-16 digits.'],
    [{ imeis: '12345678901234567' }, 'Invalid IMEI format. Ensure numbers are 14-16 digits.'],
    // MSISDN errors come before IMEI errors.
    [{ msisdns: '1', imeis: '1' }, 'Invalid MSISDN format. Ensure numbers are 11-15 digits.'],
  ])('%j -> %s', (fields, error) => {
    expect(validateWatchlistForm({ ...base, ...fields })).toEqual({ error });
  });

  it('delivers trimmed fields and lists', () => {
    expect(
      validateWatchlistForm({
        name: '  Ali  ',
        msisdns: ' 01711234567 ,, 8801911223344',
        imeis: '356789012345678',
        notes: ' seen at port ',
        isShared: true,
      }),
    ).toEqual({
      suspect: {
        name: 'Ali',
        msisdns: ['01711234567', '8801911223344'],
        imeis: ['356789012345678'],
        notes: 'seen at port',
        isShared: true,
      },
    });
  });
});

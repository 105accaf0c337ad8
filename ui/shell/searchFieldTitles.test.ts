import { describe, expect, it } from 'vitest';
import { searchFieldTitle } from './searchFieldTitles';

describe('search field titles', () => {
  it.each([
    ['SMS', 'OtherPartyOrServiceInRecord', 'B Party'],
    ['SMS', 'PrimaryUserInRecord', 'A Party'],
    ['SMS', 'Content', 'Message Content'],
    ['SMS', 'Timestamp', 'StartTime'],
    ['bKash', 'trxId', 'Trx ID'],
    ['bKash', 'sl', 'SL'],
    ['bKash', 'sender', 'Sender'],
    ['Nagad', 'si', 'SI'],
    ['Nagad', 'TXN_WITH_ACC', 'TXN WITH ACC'],
    // CDR records carry the canonical column titles the CDR grid shows.
    ['CDR', 'BPARTY', 'BPARTY'],
  ] as const)('%s %s reads "%s"', (source, key, title) => {
    expect(searchFieldTitle(source, key)).toBe(title);
  });
});

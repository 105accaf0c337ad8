import { describe, expect, it } from 'vitest';
import { searchFieldTitle } from './searchFieldTitles';
import { SMS_DESCRIPTION } from '../sms';
import { BKASH_DESCRIPTION, bkashDefaultHeaders } from '../mobile_money';

describe('search field titles', () => {
  it.each([
    ['SMS', 'OtherPartyOrServiceInRecord', 'B Party'],
    ['SMS', 'PrimaryUserInRecord', 'A Party'],
    ['SMS', 'Content', 'Message Content'],
    ['SMS', 'Timestamp', 'StartTime'],
    ['SMS', 'TEXT FORMAT', 'TEXT FORMAT'],
    ['IPDR', 'uplinkTrafficByte', 'Uplink Traffic(Byte)'],
    ['IPDR', 'handset_model', 'handset_model'],
    ['LAC', 'CELL_ID', 'CELL ID'],
    ['LAC', 'Colour', 'Colour'],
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

describe('search field titles and the grids', () => {
  it('names every SMS field as the SMS description titles its grid column', () => {
    for (const f of SMS_DESCRIPTION.fields) expect(searchFieldTitle('SMS', f.field)).toBe(f.title);
  });

  it('names every bKash field by its description title, and keeps the operator header row apart', () => {
    for (const f of BKASH_DESCRIPTION.fields) expect(searchFieldTitle('bKash', f.field)).toBe(f.title);
    expect(bkashDefaultHeaders).toEqual(['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance']);
  });
});

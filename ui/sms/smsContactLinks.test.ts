import { describe, expect, it } from 'vitest';
import { buildSmsContactLinks, linkDialogTitle, messagesCsvName, nextDescFirst, searchLinks, sortLinks } from './smsContactLinks';
import type { SmsRecord } from './smsRecord';

let n = 0;
const sms = (Initiator: string | undefined, Recipient: string | undefined, Timestamp?: string): SmsRecord => ({
  id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, Content: 'x', Initiator, Recipient, Timestamp,
});

describe('SMS contact links', () => {
  it('puts both directions of a pair in one link, with counts each way and the time span', () => {
    const records = [
      sms('018', '017', '2026-03-05 10:00:00'),
      sms('017', '018', '2026-03-02 09:00:00'),
      sms('018', '017', 'garbled'),
      sms('017', '017', '2026-03-09 09:00:00'),
      sms('017', ''),
      sms(undefined, '019'),
      sms('NAGAD', '017', '2026-03-04 12:00:00'),
    ];
    const links = buildSmsContactLinks(records);
    expect(links.map((l) => [l.party1, l.party2, l.party1ToParty2Count, l.party2ToParty1Count, l.totalMessages])).toEqual([
      ['017', '018', 1, 2, 3],
      // A message to oneself counts as party 1 to party 2.
      ['017', '017', 1, 0, 1],
      ['017', 'NAGAD', 0, 1, 1],
    ]);
    const [pair] = links;
    expect(pair.records).toEqual([records[0], records[1], records[2]]);
    expect(pair.firstInteraction).toBe(new Date(2026, 2, 2, 9).getTime());
    expect(pair.lastInteraction).toBe(new Date(2026, 2, 5, 10).getTime());
  });

  it('searches either party, sorts by the clicked column and names the message export', () => {
    const links = buildSmsContactLinks([sms('017', '018'), sms('017', '018'), sms('019', '0171'), sms('02', '03')]);
    expect(searchLinks(links, '017').map((l) => l.party2)).toEqual(['018', '019']);
    const sort = nextDescFirst({ key: 'totalMessages', dir: 'desc' }, 'totalMessages');
    expect(sort).toEqual({ key: 'totalMessages', dir: 'asc' });
    expect(sortLinks(links, { key: 'totalMessages', dir: 'desc' })[0].party2).toBe('018');
    expect(sortLinks(links, { key: 'party1', dir: 'asc' }).map((l) => l.party1)).toEqual(['017', '0171', '02']);
    expect(messagesCsvName(linkDialogTitle(links[0]))).toBe('sms_link_details_Messages__017_vs_018.csv');
  });
});

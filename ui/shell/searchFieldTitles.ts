// How the global search names a record's field: by the title its source's
// grid gives the column, not the record's internal key ("B Party", not
// "OtherPartyOrServiceInRecord"; "Trx ID", not "trxId").
import { bkashTitle, nagadTitle } from '../mobile_money';
import type { SearchSourceLabel } from './globalSearch';

// The SMS grid's default column titles for the record's canonical keys.
const SMS_TITLES: Readonly<Record<string, string>> = {
  Timestamp: 'StartTime', PrimaryUserInRecord: 'A Party', OtherPartyOrServiceInRecord: 'B Party',
  OriginalDirection: 'Direction', Content: 'Message Content', fileName: 'File Name',
};

export function searchFieldTitle(source: SearchSourceLabel, key: string): string {
  switch (source) {
    case 'SMS': return SMS_TITLES[key] ?? key;
    case 'bKash': return bkashTitle(key);
    case 'Nagad': return nagadTitle(key);
    default: return key;
  }
}

// How the global search names a record's field: by the title its source's
// grid gives the column, not the record's internal key ("B Party", not
// "OtherPartyOrServiceInRecord"; "Trx ID", not "trxId"). The titles are read
// from each source's description; a key no description holds (a column kept
// under its own title) is its own title.
import { bkashTitle, nagadTitle } from '../mobile_money';
import { SMS_DESCRIPTION } from '../sms';
import { IPDR_DESCRIPTION } from '../ipdr';
import { LAC_DESCRIPTION } from '../location';
import { fieldTitle } from '../records/sourceDescription';
import type { SearchSourceLabel } from './globalSearch';

export function searchFieldTitle(source: SearchSourceLabel, key: string): string {
  switch (source) {
    case 'SMS': return fieldTitle(SMS_DESCRIPTION, key);
    case 'IPDR': return fieldTitle(IPDR_DESCRIPTION, key);
    case 'LAC': return fieldTitle(LAC_DESCRIPTION, key);
    case 'bKash': return bkashTitle(key);
    case 'Nagad': return nagadTitle(key);
    default: return key;
  }
}

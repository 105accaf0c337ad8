// The case-file view's suspect list fields and small display rules, without React.
import { formatDateTime } from '../base/dateUtils';
import type { CaseSuspect } from '../records/investigationFileTypes';

export const LIST_FIELDS: { key: keyof CaseSuspect; view: string; edit: string; placeholder: string }[] = [
  { key: 'msisdns', view: 'MSISDN(s)', edit: 'MSISDN(s)', placeholder: 'Enter MSISDN' },
  { key: 'imeis', view: 'IMEI(s)', edit: 'IMEI(s)', placeholder: 'Enter IMEI' },
  { key: 'bkashNumbers', view: 'bKash', edit: 'bKash Number(s)', placeholder: 'Enter bKash number' },
  { key: 'nagadNumbers', view: 'Nagad', edit: 'Nagad Number(s)', placeholder: 'Enter Nagad number' },
  { key: 'roketNumbers', view: 'Roket', edit: 'Roket Number(s)', placeholder: 'Enter Roket number' },
  { key: 'voipNumbers', view: 'VoIP/IP', edit: 'VoIP/IP Number(s)', placeholder: 'Enter VoIP/IP number' },
  { key: 'facebookIds', view: 'Facebook', edit: 'Facebook ID(s)', placeholder: 'Enter Facebook ID' },
  { key: 'gmailAddresses', view: 'Gmail', edit: 'Gmail Address(es)', placeholder: 'Enter Gmail address' },
];

export function localDate(iso: string): string {
  return formatDateTime(iso).slice(0, 10);
}

export function statusClass(s: string): string {
  return `badge badge-status-${s.toLowerCase()}`;
}

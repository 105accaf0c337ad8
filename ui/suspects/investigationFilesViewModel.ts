// The case-file view's suspect list fields and small display rules, without React.
import { formatDateTime } from '../base/dateUtils';
import type { CaseSuspect, InvestigationFile } from '../records/investigationFileTypes';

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

/** What is typed in each list's entry box, by suspect and list ("<suspect id>|<list key>"). */
export type ListDrafts = Readonly<Record<string, string>>;

export const draftKey = (suspectId: string, key: keyof CaseSuspect) => `${suspectId}|${String(key)}`;

/**
 * The case as Save stores it: an entry typed into a list's box but not
 * confirmed with "Add" is added to its list, so a typed number is never lost.
 */
export function withPendingEntries(f: InvestigationFile, drafts: ListDrafts): InvestigationFile {
  let changed = false;
  const suspects = f.suspects.map((s) => {
    let out = s;
    for (const { key } of LIST_FIELDS) {
      const text = (drafts[draftKey(s.id, key)] ?? '').trim();
      if (text === '') continue;
      out = { ...out, [key]: [...(out[key] as string[]), text] };
      changed = true;
    }
    return out;
  });
  return changed ? { ...f, suspects } : f;
}

export function localDate(iso: string): string {
  return formatDateTime(iso).slice(0, 10);
}

export function statusClass(s: string): string {
  return `badge badge-status-${s.toLowerCase()}`;
}

// Operator header spellings of CDR columns and their canonical fields. The
// order of the table matters: the fuzzy step tries spellings longest first,
// keeping table order among equal lengths.
import { CANONICAL_CDR_FIELDS } from './cdrRecord';
import { parseDate } from '../base/dateUtils';

export type CdrHeaderTarget = (typeof CANONICAL_CDR_FIELDS)[number] | 'DATA_KB';

const ALIAS_GROUPS: Array<[CdrHeaderTarget, string[]]> = [
  ['START_DTTIME', ['start_dttime', 'startdttime', 'start time', 'starttime', 'date time', 'datetime', 'date_time', 'dateandtime', 'call time', 'calltime', 'timestamp', 'event time', 'eventdate', 'event_date', 'event date', 'transdate', 'trans_date', 'trans date']],
  ['PROVIDER_NAME', ['provider_name', 'providername', 'provider', 'operator', 'network']],
  ['APARTY', ['aparty', 'a_party', 'a party', 'msisdn', 'caller', 'caller_id', 'callerid', 'source', 'originating', 'calling_party', 'callingparty', 'service_number', 'servicenumber', 'service number', 'subno', 'sub_no', 'sub no']],
  ['BPARTY', ['bparty', 'b_party', 'b party', 'other_party_number', 'otherpartynumber', 'bsub', 'b_sub', 'b sub', 'callee', 'called', 'called_number', 'destination', 'terminating', 'called_party', 'calledparty']],
  ['CALL_DURATION', ['call_duration', 'callduration', 'duration', 'call length', 'duration_sec', 'durationsec', 'actduration', 'act_duration', 'act duration']],
  ['USAGE_TYPE', ['usage_type', 'usagetype', 'usage type', 'call type', 'calltype', 'service_type', 'event type', 'eventtype']],
  ['NETWORK_TYPE', ['network_type', 'networktype', 'network type']],
  ['MCCSTARTA', ['mccstarta', 'mcc']],
  ['MNCSTARTA', ['mncstarta', 'mnc']],
  ['LACSTARTA', ['lacstarta', 'lac', 'lac_starta', 'location area', 'locationarea', 'enodeb', 'enode b', 'enode_b', 'enb', 'lacid', 'lac_id', 'lac id']],
  ['CISTARTA', ['cistarta', 'cisstarta', 'ci', 'ci_starta', 'cell_id', 'cellid', 'cell id', 'cell']],
  ['IMEI', ['imei', 'imei_sv', 'imeinumber', 'imei_number', 'imei number']],
  ['IMSI', ['imsi', 'imsia']],
  ['ADDRESS', ['address', 'location', 'site', 'subscriber address', 'subscriberaddress', 'subscriber_address', 'subscriber location', 'subscriberlocation', 'subscriber_location']],
  ['DATA_KB', ['data kb', 'datakb', 'data_kb', 'data volume', 'datavolume', 'data_volume']],
];

/** [spelling, field] in table order. */
export const CDR_HEADER_ALIASES: ReadonlyArray<readonly [string, CdrHeaderTarget]> = ALIAS_GROUPS.flatMap(
  ([field, spellings]) => spellings.map((s) => [s, field] as const),
);

/** Removes blanks, ".", "_" and "-". */
export function squeezeHeader(text: string): string {
  return text.replace(/[\s._-]+/g, '');
}

// Maps, not plain objects: a header such as "constructor" must not find anything.
const aliasLookup = new Map<string, CdrHeaderTarget>();
for (const [spelling, field] of CDR_HEADER_ALIASES) if (!aliasLookup.has(spelling)) aliasLookup.set(spelling, field);
const canonicalLookup = new Map<string, CdrHeaderTarget>(CANONICAL_CDR_FIELDS.map((f) => [f.toLowerCase(), f]));
// Array.prototype.sort is stable, so equal lengths keep table order.
const fuzzyOrder = [...CDR_HEADER_ALIASES]
  .sort((x, y) => y[0].length - x[0].length)
  .map(([spelling, field]) => ({ spelling, squeezed: squeezeHeader(spelling), field }));

export interface CdrHeaderMatch {
  field: CdrHeaderTarget;
  /** False when only the fuzzy containment step matched. */
  exact: boolean;
}

export function matchCdrHeader(header: unknown): CdrHeaderMatch | null {
  const text = header == null ? '' : String(header).trim();
  if (text === '') return null;
  const a = text.toLowerCase();
  const s = squeezeHeader(a);
  const field = canonicalLookup.get(a) ?? aliasLookup.get(a) ?? aliasLookup.get(s);
  if (field) return { field, exact: true };
  for (const k of fuzzyOrder) {
    if (a.includes(k.spelling) || s.includes(k.squeezed)) return { field: k.field, exact: false };
  }
  return null;
}

/** Canonical field name, DATA_KB, or null. */
export function resolveCdrHeader(header: unknown): CdrHeaderTarget | null {
  return matchCdrHeader(header)?.field ?? null;
}

const BD_MOBILE = /^01[3-9]\d{8}$/;
const LONG_NUMBER = /^\d{12,14}$/;

/** Whether a first-row text is more likely a value than a column title. */
export function looksLikeDataCell(text: string): boolean {
  if (text === '') return false;
  if (!Number.isNaN(Number.parseFloat(text))) return true;
  const when = parseDate(text);
  if (when != null && !Number.isNaN(when.getTime())) return true;
  if (BD_MOBILE.test(text.replace(/\D/g, ''))) return true;
  return LONG_NUMBER.test(text);
}

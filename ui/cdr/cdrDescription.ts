// The CDR source: its fields, their operator spellings (table order matters:
// the containment step tries spellings longest first, keeping table order
// among equal lengths), kinds, grid titles and search use.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';
import type { CanonicalCdrField } from './cdrRecord';

export type CdrHeaderTarget = CanonicalCdrField | 'DATA_KB';

const field = (
  name: CdrHeaderTarget, kind: FieldKind, spellings: string[], opts: { titles?: string[]; search?: boolean; weight?: number } = {},
): FieldDescription<CdrHeaderTarget> => ({
  field: name, kind, spellings, titles: opts.titles, title: name.replace(/_/g, ' '), grid: true, search: opts.search ?? false, weight: opts.weight ?? 1,
});

export const CDR_DESCRIPTION: SourceDescription<CdrHeaderTarget> = {
  fields: [
    field('START_DTTIME', 'time', ['start_dttime', 'startdttime', 'start time', 'starttime', 'date time', 'datetime', 'date_time', 'dateandtime', 'call time', 'calltime', 'timestamp', 'event time', 'eventdate', 'event_date', 'event date', 'transdate', 'trans_date', 'trans date'], { titles: ['start date time', 'call date'] }),
    field('PROVIDER_NAME', 'text', ['provider_name', 'providername', 'provider', 'operator', 'network'], { titles: ['operator name'], search: true }),
    field('APARTY', 'identifier', ['aparty', 'a_party', 'a party', 'msisdn', 'caller', 'caller_id', 'callerid', 'source', 'originating', 'calling_party', 'callingparty', 'service_number', 'servicenumber', 'service number', 'subno', 'sub_no', 'sub no'], { titles: ['a party number', 'a number', 'calling number'], search: true }),
    field('BPARTY', 'identifier', ['bparty', 'b_party', 'b party', 'other_party_number', 'otherpartynumber', 'bsub', 'b_sub', 'b sub', 'callee', 'called', 'called_number', 'destination', 'terminating', 'called_party', 'calledparty'], { titles: ['b party number', 'b number'], search: true }),
    field('CALL_DURATION', 'duration', ['call_duration', 'callduration', 'duration', 'call length', 'duration_sec', 'durationsec', 'actduration', 'act_duration', 'act duration']),
    field('USAGE_TYPE', 'text', ['usage_type', 'usagetype', 'usage type', 'call type', 'calltype', 'service_type', 'event type', 'eventtype']),
    field('NETWORK_TYPE', 'text', ['network_type', 'networktype', 'network type']),
    field('MCCSTARTA', 'identifier', ['mccstarta', 'mcc']),
    field('MNCSTARTA', 'identifier', ['mncstarta', 'mnc']),
    field('LACSTARTA', 'identifier', ['lacstarta', 'lac', 'lac_starta', 'location area', 'locationarea', 'enodeb', 'enode b', 'enode_b', 'enb', 'lacid', 'lac_id', 'lac id']),
    field('CISTARTA', 'identifier', ['cistarta', 'cisstarta', 'ci', 'ci_starta', 'cell_id', 'cellid', 'cell id', 'cell']),
    field('IMEI', 'identifier', ['imei', 'imei_sv', 'imeinumber', 'imei_number', 'imei number'], { search: true }),
    field('IMSI', 'identifier', ['imsi', 'imsia'], { search: true }),
    field('ADDRESS', 'text', ['address', 'location', 'site', 'subscriber address', 'subscriberaddress', 'subscriber_address', 'subscriber location', 'subscriberlocation', 'subscriber_location'], { search: true }),
    // A data-volume column is no canonical field; it becomes the record key DATA_KB.
    field('DATA_KB', 'number', ['data kb', 'datakb', 'data_kb', 'data volume', 'datavolume', 'data_volume'], { weight: 0 }),
  ],
  requires: [['APARTY'], ['BPARTY'], ['USAGE_TYPE']],
};

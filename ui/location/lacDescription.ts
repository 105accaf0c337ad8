// The LAC/cell dump: its fields, operator spellings (table order matters for
// the containment step), kinds, grid titles and search use.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

export type LacField =
  | 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'CELL_ID' | 'IMEI'
  | 'ADDRESS' | 'DATA_KB';

const field = (
  name: LacField, kind: FieldKind, spellings: string[], opts: { titles?: string[]; grid?: boolean; search?: boolean; weight?: number } = {},
): FieldDescription<LacField> => ({
  field: name, kind, spellings, titles: opts.titles, title: name.replace(/_/g, ' '), grid: opts.grid ?? true, search: opts.search ?? true, weight: opts.weight ?? 1,
});

export const LAC_DESCRIPTION: SourceDescription<LacField> = {
  fields: [
    field('DATE_TIME', 'time', ['start', 'start_dttime', 'startdttime', 'date_time', 'datetime', 'date time', 'eventdate', 'event_date', 'event date', 'transdate', 'trans_date', 'trans date', 'timestamp', 'call time', 'calltime'], { titles: ['data date time'], search: false }),
    field('MSISDN', 'identifier', ['msisdn', 'number', 'phone', 'subscriber', 'aparty', 'a_party', 'a party', 'service_number', 'servicenumber', 'service number', 'subno', 'sub_no', 'sub no'], { titles: ['subscriber number'] }),
    field('OTHER_PARTY_NUMBER', 'identifier', ['other_party_number', 'otherpartynumber', 'bparty', 'b_party', 'b party', 'bsub', 'b_sub', 'b sub', 'callee', 'called'], { titles: ['other party', 'other party no'] }),
    field('USAGE_TYPE', 'text', ['usage_type', 'usagetype', 'usage type', 'call type', 'calltype']),
    field('CALL_DURATION', 'duration', ['call_duration', 'callduration', 'call duration', 'duration', 'actduration', 'act_duration', 'act duration'], { search: false }),
    field('LAC', 'identifier', ['lac', 'lacstarta', 'lac_starta', 'location area', 'locationarea', 'location_area_code', 'enodeb', 'enode b', 'enode_b', 'enb', 'lacid', 'lac_id', 'lac id']),
    field('CELL_ID', 'identifier', ['cell_id', 'cellid', 'cell id', 'cell', 'cistarta', 'cisstarta', 'ci', 'ci_starta']),
    field('IMEI', 'identifier', ['imei', 'imei_sv', 'imeinumber', 'imei_number', 'imei number']),
    field('ADDRESS', 'text', ['address', 'location', 'site', 'subscriber_address', 'subscriberaddress', 'subscriber address', 'subscriber_location', 'subscriberlocation', 'subscriber location'], { grid: false }),
    field('DATA_KB', 'number', ['data_kb', 'datakb', 'data kb'], { grid: false, search: false, weight: 0 }),
  ],
  requires: [['MSISDN'], ['LAC'], ['CELL_ID']],
};

// The VoIP call log: its fields, provider spellings (table order matters for
// the containment step), kinds, grid titles and search use. The direction
// column is split into the destination, the call type and the direction;
// those two fields have no column of their own, so no spellings.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

/** The fields a column of the sheet gives. */
export type VoipHeaderField = 'timestamp' | 'sourcePhoneNumber' | 'direction' | 'ipAddress' | 'durationMinutes';
/** Every field of a call, the ones split from the direction column included. */
export type VoipField = VoipHeaderField | 'destinationPhoneNumber' | 'callType';

const field = (
  name: VoipField, kind: FieldKind, title: string, spellings: string[], opts: { titles?: string[]; search?: boolean } = {},
): FieldDescription<VoipField> => ({
  field: name, kind, spellings, titles: opts.titles, title, grid: true, search: opts.search ?? true, weight: spellings.length > 0 ? 1 : 0,
});

export const VOIP_DESCRIPTION: SourceDescription<VoipField> = {
  fields: [
    field('timestamp', 'time', 'Timestamp', ['date & time', 'date&time', 'datetime', 'date time', 'timestamp', 'start time', 'call time'], { titles: ['date', 'time'] }),
    field('sourcePhoneNumber', 'identifier', 'Source Number', ['phone number', 'phonenumber', 'source', 'caller', 'from'], { titles: ['ip number', 'number', 'source number'] }),
    field('destinationPhoneNumber', 'identifier', 'Destination Number', []),
    field('direction', 'text', 'Direction', ['direction name', 'directionname', 'direction', 'call direction']),
    field('callType', 'text', 'Call Type', []),
    field('ipAddress', 'identifier', 'IP Address', ['ip address', 'ipaddress', 'ip']),
    field('durationMinutes', 'duration', 'Duration (min)', ['duration (min)', 'duration(min)', 'duration', 'durationminutes', 'call duration', 'length']),
  ],
  requires: [['ipAddress'], ['sourcePhoneNumber', 'direction']],
};

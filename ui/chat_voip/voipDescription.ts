// The VoIP call log: its fields, provider spellings (table order matters for
// the containment step), kinds, grid titles and search use. The direction
// column is split into the destination, the call type and the direction.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

export type VoipHeaderField = 'timestamp' | 'sourcePhoneNumber' | 'direction' | 'ipAddress' | 'durationMinutes';

const field = (
  name: VoipHeaderField, kind: FieldKind, title: string, spellings: string[], opts: { titles?: string[]; search?: boolean } = {},
): FieldDescription<VoipHeaderField> => ({
  field: name, kind, spellings, titles: opts.titles, title, grid: true, search: opts.search ?? false, weight: 1,
});

export const VOIP_DESCRIPTION: SourceDescription<VoipHeaderField> = {
  fields: [
    field('timestamp', 'time', 'Date & Time', ['date & time', 'date&time', 'datetime', 'date time', 'timestamp', 'start time', 'call time'], { titles: ['date', 'time'] }),
    field('sourcePhoneNumber', 'identifier', 'Phone Number', ['phone number', 'phonenumber', 'source', 'caller', 'from'], { titles: ['ip number', 'number'], search: true }),
    field('direction', 'text', 'Direction', ['direction name', 'directionname', 'direction', 'call direction'], { search: true }),
    field('ipAddress', 'identifier', 'IP Address', ['ip address', 'ipaddress', 'ip'], { search: true }),
    field('durationMinutes', 'duration', 'Duration (min)', ['duration (min)', 'duration(min)', 'duration', 'durationminutes', 'call duration', 'length']),
  ],
  requires: [['ipAddress'], ['sourcePhoneNumber', 'direction']],
};

// The SMS sheet: its fields, operator spellings (table order matters for the
// containment step), kinds, grid titles and search use.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

export type SmsField =
  | 'Timestamp' | 'PrimaryUserInRecord' | 'OtherPartyOrServiceInRecord' | 'OriginalDirection' | 'Content' | 'Initiator'
  | 'Recipient';

const field = (
  name: SmsField, kind: FieldKind, title: string, spellings: string[], opts: { titles?: string[]; notTitles?: string[]; search?: boolean; weight?: number } = {},
): FieldDescription<SmsField> => ({
  field: name, kind, spellings, titles: opts.titles, notTitles: opts.notTitles, title, grid: true, search: opts.search ?? false, weight: opts.weight ?? 1,
});

export const SMS_DESCRIPTION: SourceDescription<SmsField> = {
  fields: [
    field('Timestamp', 'time', 'StartTime', ['StartTime', 'starttime', 'start time', 'Timestamp', 'timestamp', 'date time', 'datetime', 'date_time', 'event time']),
    field('PrimaryUserInRecord', 'identifier', 'A Party', ['A Party', 'aparty', 'a party', 'PrimaryUserInRecord', 'primaryuserinrecord', 'Sender', 'sender', 'from'], { titles: ['a party number'] }),
    field('OtherPartyOrServiceInRecord', 'identifier', 'B Party', ['B Party', 'bparty', 'b party', 'OtherPartyOrServiceInRecord', 'Receiver', 'receiver', 'to'], { titles: ['b party number'] }),
    field('OriginalDirection', 'text', 'Direction', ['Direction', 'direction', 'OriginalDirection', 'originaldirection', 'Type', 'type', 'sms type']),
    field('Content', 'text', 'Message Content', ['Message Content', 'message content', 'messagecontent', 'Content', 'content', 'message', 'text', 'body', 'sms content'], { titles: ['message text', 'sms text'], notTitles: ['text format'], search: true }),
    // Set from the direction after the columns, whatever a column under these names held.
    field('Initiator', 'identifier', 'Initiator', ['Initiator'], { search: true, weight: 0 }),
    field('Recipient', 'identifier', 'Recipient', ['Recipient'], { search: true, weight: 0 }),
  ],
  requires: [['Content']],
};

// The SMS import over workbooks built here.
import { describe, expect, it, vi } from 'vitest';
import { parseSMSExcelFile, resolveSmsHeader } from './smsImport';
import { workbookFile } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

describe('SMS header resolver', () => {
  it.each([
    ['StartTime', 'Timestamp'], ['A Party', 'PrimaryUserInRecord'], ['Sender', 'PrimaryUserInRecord'],
    ['B Party', 'OtherPartyOrServiceInRecord'], ['Operator', null], ['A Party Number', 'PrimaryUserInRecord'], ['Message Text', 'Content'],
    ['SMS Type', 'OriginalDirection'], ['Message Content', 'Content'], ['Text Format', null], ['TEXT FORMAT', null], ['Text-Format', null], ['Text', 'Content'],
    ['Initiator', 'Initiator'], ['Recipient', 'Recipient'], ['Zzz', null],
  ])('SMS %j -> %s', (header, field) => expect(resolveSmsHeader(header)).toBe(field));
});

describe('parseSMSExcelFile', () => {
  const head = ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Text Format', 'Initiator'];
  it('derives sender and receiver from the direction, case-blind, whatever the sheet names them', async () => {
    const file = workbookFile([
      head,
      ['2026-03-07 09:00:00', '8801711223344', 'NAGAD', 'SMSMT', 'Cash in', 'Unicode', 'X'],
      ['2026-03-07 09:01:00', '8801711223344', '8801819556677', 'smsmt', 'Hi', '', ''],
      ['2026-03-07 09:02:00', '8801711223344', '8801819556677', 'SMSMO', 'Ok', 'Text', ''],
      ['2026-03-07 09:03:00', '8801711223344', '8801819556677', 'Other', 'Yo', '', ''],
      ['2026-03-07 09:04:00', '8801711223344', '8801819556677', 'SMSMO', '', '', ''],
      ['', '', '', '', 'orphan', '', ''],
    ], 'sms.xlsx');
    const { records } = await parseSMSExcelFile(file);
    expect(records.map((r) => [r.Initiator, r.Recipient, r.Content])).toEqual([
      ['NAGAD', '8801711223344', 'Cash in'],
      ['8801819556677', '8801711223344', 'Hi'],
      ['8801711223344', '8801819556677', 'Ok'],
      ['8801711223344', '8801819556677', 'Yo'],
    ]);
    expect(records[0].Timestamp).toBe(new Date(2026, 2, 7, 9, 0).toISOString());
  });

  it('keeps the content of an exact column against a later fuzzy column, and never empties a field', async () => {
    const file = workbookFile([
      ['Sender', 'Receiver', 'Content', 'Message', 'Text Format'],
      ['017', '018', 'hello', '', 'GSM'],
    ]);
    const { records } = await parseSMSExcelFile(file);
    expect(records[0].Content).toBe('hello');
  });

  it('keeps a "Text Format" column under its own title: the encoding, never the message', async () => {
    const file = workbookFile([
      ['Sender', 'Receiver', 'TEXT FORMAT', 'Body'],
      ['017', '018', 'UCS2', 'hello'],
    ]);
    const { records } = await parseSMSExcelFile(file);
    expect(records[0]).toMatchObject({ Content: 'hello', 'TEXT FORMAT': 'UCS2' });
  });

  it('refuses nothing but yields no records for a sheet without SMS columns', async () => {
    const { records, headers } = await parseSMSExcelFile(workbookFile([['a', 'b', 'c', 'd'], ['1', '2', '3', '4']]));
    expect(records).toEqual([]);
    expect(headers).toEqual(['a', 'b', 'c', 'd']);
  });
});

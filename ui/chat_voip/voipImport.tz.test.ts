import { describe, expect, it, vi } from 'vitest';
import { buildVoipRecords, parseVoIPExcelFile, parseVoipDirection, resolveVoipHeader } from './voipImport';
import { sheetBytes } from '../records/testing/workbooks';

const fileOf = (name: string, rows: unknown[][]) => new File([sheetBytes(rows)], name);

describe('resolveVoipHeader', () => {
  it.each([
    ['Date & Time', 'timestamp'],
    ['  DATE_TIME ', 'timestamp'],
    ['Phone Number', 'sourcePhoneNumber'],
    ['Direction Name', 'direction'],
    ['IP-Address', 'ipAddress'],
    ['Duration (min)', 'durationMinutes'],
    ['Call Duration (minutes)', 'durationMinutes'],
    // A contained spelling needs 3 characters: "ip" is no part of "Description".
    ['Description', null],
    ['Public IP Address', 'ipAddress'],
    ['Caller ID', 'sourcePhoneNumber'],
    ['', null],
    ['Remarks', null],
  ])('%s -> %s', (header, field) => {
    expect(resolveVoipHeader(header)).toBe(field);
  });
});

describe('parseVoipDirection', () => {
  it.each([
    ['Outgoing call to 8801711223344 (WhatsApp)', { destinationPhoneNumber: '8801711223344', callType: 'WhatsApp', direction: 'Outgoing' }],
    ['incoming CALL from 8801819556677(IMO)', { destinationPhoneNumber: '8801819556677', callType: 'IMO', direction: 'Incoming' }],
    ['Call: Outgoing call to 123 (Viber) ok', { destinationPhoneNumber: '123', callType: 'Viber', direction: 'Outgoing' }],
    ['Missed call', { destinationPhoneNumber: '', callType: 'Unknown', direction: 'Unknown', status: 'Missed call' }],
    [' +880 1711-223344 ', { destinationPhoneNumber: '+880 1711-223344', callType: 'Unknown', direction: 'Unknown' }],
    ['Outgoing call to 8801711223344', { destinationPhoneNumber: '8801711223344', callType: 'Unknown', direction: 'Outgoing' }],
  ])('%s', (text, expected) => {
    expect(parseVoipDirection(text)).toEqual(expected);
  });
});

describe('parseVoIPExcelFile', () => {
  const header = ['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)'];

  it('splits the direction, reads durations and times and keeps rows with both numbers', async () => {
    const { records, headers } = await parseVoIPExcelFile(
      fileOf('voip.xlsx', [
        header,
        ['2026-03-01 13:08:00', '09638112233', 'Outgoing call to 8801711223344567 (WhatsApp)', '103.1.1.1', '2.5 min'],
        ['not a time', '09638112233', 'Missed call', '', '-'],
        ['2026-03-01 14:00:00', '', 'Incoming call from 8801 (IMO)', '103.1.1.2', 3],
        ['2026-03-01 15:00:00', '09638112233', '', '103.1.1.3', 3],
      ]),
    );
    expect(headers).toEqual(header);
    expect(records).toHaveLength(2);
    expect(records[0]).toMatchObject({
      id: 'voip.xlsx-0', sourceFileId: 'voip.xlsx', fileName: 'voip.xlsx', rowIndex: 2,
      timestamp: new Date(2026, 2, 1, 13, 8, 0).toISOString(),
      sourcePhoneNumber: '09638112233', destinationPhoneNumber: '8801711223344567', callType: 'WhatsApp',
      direction: 'Outgoing', ipAddress: '103.1.1.1', durationMinutes: 2.5,
    });
    expect(records[1]).toMatchObject({ timestamp: 'not a time', destinationPhoneNumber: '', status: 'Missed call', direction: 'Unknown', durationMinutes: 0, rowIndex: 3 });
    expect(records[1].ipAddress).toBeUndefined();
  });

  it('lets neither an empty cell nor a fuzzy column replace an exact one', () => {
    const { records } = buildVoipRecords('f', [
      ['Phone Number', 'Direction', 'IP', 'Public IP Address'],
      ['0963', 'Outgoing call to 1 (IMO)', '10.0.0.1', 'note'],
      ['0963', 'Outgoing call to 2 (IMO)', '', 'note'],
    ]);
    expect(records.map((r) => r.ipAddress)).toEqual(['10.0.0.1', 'note']);
  });

  it('rejects an empty sheet', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(parseVoIPExcelFile(fileOf('empty.xlsx', []))).rejects.toThrow('File appears to be empty.');
    await expect(parseVoIPExcelFile(new File([new Uint8Array([0x50, 0x4b, 1, 2])], 'broken.xlsx'))).rejects.toThrow();
    vi.restoreAllMocks();
  });
});

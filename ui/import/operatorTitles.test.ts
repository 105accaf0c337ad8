// Sheets titled as operators and other programs title them, each once read
// wrongly: taken by the panel that fits, refused by the others, and read with
// every field in its place.
import { describe, expect, it, vi } from 'vitest';
import { importCdrFile } from '../cdr';
import { parseLacRows } from '../location';
import { parseSmsRows } from '../sms';
import { bkashFromRows, mapBkashHeader, mapNagadHeader, nagadFromRows } from '../mobile_money';
import type { SheetRow } from '../records/readSpreadsheet';
import { wrongPanelRefusal, wrongPanelText } from './sheetKinds';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

const file = { name: 'case.xlsx' };
const cdrOf = async (rows: SheetRow[]) =>
  (await importCdrFile(file, { headers: rows[0] as string[], fullSheet: rows, records: rows.slice(1) }, 'Case File 1')).records;

// "লেনদেনের সময়" as written with the precomposed য় (U+09DF) and with য + nukta (U+09AF U+09BC).
const TIME_PRECOMPOSED = '\u09B2\u09C7\u09A8\u09A6\u09C7\u09A8\u09C7\u09B0 \u09B8\u09AE\u09DF';
const TIME_DECOMPOSED = '\u09B2\u09C7\u09A8\u09A6\u09C7\u09A8\u09C7\u09B0 \u09B8\u09AE\u09AF\u09BC';

describe('titles other programs write', () => {
  it('reads a Bengali time title in either spelling of য়', async () => {
    expect(TIME_PRECOMPOSED).not.toBe(TIME_DECOMPOSED);
    for (const title of [TIME_PRECOMPOSED, TIME_DECOMPOSED]) {
      expect(mapBkashHeader(title)).toBe('transactionDate');
      expect(mapNagadHeader(title.replace(' ', ''))).toBe('TXN_DATE_TIME');
      const rows: SheetRow[] = [
        ['Trx Id', title, 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount'],
        ['T1', '2024-03-05 10:15:00', 'Send Money', '01711000001', '01811000002', 500],
        ['T2', '2024-03-06 11:00:00', 'Cash In', '01911000003', '01711000001', 1200],
      ];
      expect(wrongPanelRefusal('bkash', rows)).toBeNull();
      const { records } = await bkashFromRows(file.name, rows);
      expect(records.map((r) => r.transactionDate)).toEqual([
        new Date(2024, 2, 5, 10, 15).toISOString(), new Date(2024, 2, 6, 11, 0).toISOString(),
      ]);
    }
  });

  it('takes a LAC/cell dump whose parties are titled A Party and B Party on the LAC panel', async () => {
    const rows: SheetRow[] = [
      ['Date Time', 'A Party', 'B Party', 'Usage Type', 'Call Duration', 'LAC', 'CI', 'IMEI', 'Location'],
      ...[1, 2, 3, 4].map((i) => ['2026-03-07 20:30:12', `0171100000${i}`, '01819000202', 'MOC', 20, '1200', '14845', '357271142169833', 'Mirpur']),
    ];
    expect(wrongPanelRefusal('lac', rows)).toBeNull();
    for (const panel of ['cdr', 'sms', 'ipdr', 'nagad', 'bkash'] as const) expect(wrongPanelRefusal(panel, rows)).toBe(wrongPanelText('lac'));
    const { records } = await parseLacRows(rows, file);
    expect(records).toHaveLength(4);
    expect(records[0]).toMatchObject({ MSISDN: '01711000001', OTHER_PARTY_NUMBER: '01819000202', LAC: '1200', CELL_ID: '14845', ADDRESS: 'Mirpur' });
  });

  it('takes an SMS log titled A Party Number, B Party Number and Message Text on the SMS panel', async () => {
    const rows: SheetRow[] = [
      ['Date Time', 'A Party Number', 'B Party Number', 'SMS Type', 'Message Text'],
      ['2026-03-07 20:30:12', '01711000001', '01819000202', 'SMSMO', 'hello'],
      ['2026-03-07 20:31:00', '01711000001', '01819000202', 'SMSMT', 'ok'],
    ];
    expect(wrongPanelRefusal('sms', rows)).toBeNull();
    for (const panel of ['cdr', 'lac', 'ipdr', 'voip', 'nagad', 'bkash'] as const) expect(wrongPanelRefusal(panel, rows)).toBe(wrongPanelText('sms'));
    const { records } = await parseSmsRows(rows, file);
    expect(records.map((r) => [r.PrimaryUserInRecord, r.OtherPartyOrServiceInRecord, r.Content])).toEqual([
      ['01711000001', '01819000202', 'hello'], ['01711000001', '01819000202', 'ok'],
    ]);
  });

  it('imports a CDR titled Call Date, A Number, B Number, Call Type, Duration', async () => {
    const rows: SheetRow[] = [
      ['Call Date', 'A Number', 'B Number', 'Call Type', 'Duration'],
      ['2026-03-07 20:30:12', '01711000001', '01819000202', 'MOC', '35'],
      ['2026-03-07 21:00:00', '01711000001', '01819000203', 'MTC', '12'],
    ];
    expect(wrongPanelRefusal('cdr', rows)).toBeNull();
    const records = await cdrOf(rows);
    expect(records.map((r) => [r.APARTY, r.BPARTY, r.USAGE_TYPE, r.CALL_DURATION])).toEqual([
      ['01711000001', '01819000202', 'MOC', '35'], ['01711000001', '01819000203', 'MTC', '12'],
    ]);
  });

  it('keeps a CDR column "Official Remarks" under its own title, out of the cell', async () => {
    const rows: SheetRow[] = [
      ['Start Time', 'A Party', 'B Party', 'Call Type', 'Duration', 'Official Remarks'],
      ['2026-03-07 20:30:12', '01711000001', '01819000202', 'MOC', '35', 'seized handset'],
    ];
    const [record] = await cdrOf(rows);
    expect(record.CISTARTA).toBe('');
    expect((record as Record<string, unknown>)['Official Remarks']).toBe('seized handset');
  });

  it('keeps an SMS column the parser does not know under its own title, out of the parties', async () => {
    const { records } = await parseSmsRows([
      ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Operator'],
      ['2026-03-07 20:30:12', '01711000001', '01819000202', 'SMSMO', 'hello', 'GP'],
    ], file);
    expect(records[0].OtherPartyOrServiceInRecord).toBe('01819000202');
    expect((records[0] as unknown as Record<string, unknown>).Operator).toBe('GP');
  });

  it('keeps a statement column the parser does not know ("Agent Code") on the record', async () => {
    const bkash = await bkashFromRows(file.name, [
      ['Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount', 'Agent Code'],
      ['T1', '2024-03-05 10:15:00', 'Cash In', '01711000001', '01811000002', 500, 'AG-77'],
    ]);
    expect((bkash.records[0] as unknown as Record<string, unknown>)['Agent Code']).toBe('AG-77');
    const nagad = await nagadFromRows(file.name, [
      ['TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'Agent Code'],
      ['2024-03-05 10:15:00', 'N1', 'Cash In', '01711000001', 'CR', '500', 'AG-78'],
    ]);
    expect((nagad.records[0] as unknown as Record<string, unknown>)['Agent Code']).toBe('AG-78');
  });
});

// Operators' exports often carry a title or banner above the header row
// (here a title in B1 and the header in B3, as the office suite writes it):
// every import finds the header among the first rows and reads the records
// below it, each record numbered by the sheet's own row, the blank row
// counted, whichever reader delivered the rows (towers, which keep no
// row, by their cell).
import { describe, expect, it } from 'vitest';
import { importCdrFile } from '../cdr';
import { buildVoipRecords } from '../chat_voip';
import { parseIpdrRows } from '../ipdr';
import { parseLacRows, towersFromSheet } from '../location';
import { parseExcelInWorker, readRowsInWorker } from '../records/largeFileReader';
import { parseSmsRows } from '../sms';
import { bkashFromRows, nagadFromRows } from '../mobile_money';
import { sheetBytes } from '../records/testing/workbooks';

/** The rows under a title in B1, a blank row, the header in B3 and the records from B4. */
const underTitle = (header: unknown[], ...records: unknown[][]) =>
  sheetBytes([[null, 'Call detail records of 01711223344, 01/03/2026 to 15/03/2026'], [], [null, ...header], ...records.map((r) => [null, ...r])]);

const file = { name: 'titled.xlsx' };

describe('a header row under a title', () => {
  it.each<[string, () => Promise<(string | number)[]>, (string | number)[]]>([
    ['CDR', async () => {
      const header = ['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type'];
      const row = (m: number) => [`2026/03/05 10:0${m}:00`, 'Robi', '8801819556677', '8801711223344', '60', 'MOC'];
      return (await importCdrFile(file, await parseExcelInWorker(underTitle(header, row(1), row(2))), 'CDR 1')).records.map((r) => r.rowIndex);
    }, [4, 5]],
    ['IPDR', async () => {
      const sheet = await parseExcelInWorker(underTitle(['MSISDN', 'Start Time', 'Server IP', 'URL'], ['8801711223344', '2026-03-05 10:00:00', '1.2.3.4', 'x.com']));
      return (await parseIpdrRows(sheet.fullSheet, file, sheet.rowNumbers)).records.map((r) => r.rowIndex as number);
    }, [4]],
    ['SMS', async () => {
      const rows = await readRowsInWorker(underTitle(['Timestamp', 'A Party', 'B Party', 'Direction', 'Message Content'], ['2026-03-05 10:00:00', '8801711223344', '8801811223344', 'MO', 'hello']));
      return (await parseSmsRows(rows, file)).records.map((r) => r.rowIndex as number);
    }, [4]],
    ['LAC', async () => {
      const rows = await readRowsInWorker(underTitle(['DATE_TIME', 'MSISDN', 'LAC', 'CELL_ID'], ['2026-03-05 10:00:00', '8801711223344', '5301', '10001']));
      return (await parseLacRows(rows, file)).records.map((r) => r.rowIndex as number);
    }, [4]],
    ['VoIP', async () => {
      const sheet = await parseExcelInWorker(underTitle(['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)'], ['2026-03-05 10:00:00', '8801711223344', 'Outgoing call to 8801811223344 (IMO)', '1.2.3.4', '2.5']));
      return buildVoipRecords(file.name, sheet.fullSheet, sheet.rowNumbers).records.map((r) => r.rowIndex);
    }, [4]],
    ['Nagad', async () => {
      const sheet = await parseExcelInWorker(underTitle(['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'TXN_AMT'], ['1', '2026-03-05 10:00:00', 'TX1', 'Cash In', '500']));
      return (await nagadFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)).records.map((r) => r.rowIndex);
    }, [4]],
    ['bKash', async () => {
      const sheet = await parseExcelInWorker(underTitle(['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount'], ['1', 'TX1', '2026-03-05 10:00:00', 'Cash In', '01711223344', '01811223344', '500']));
      return (await bkashFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)).records.map((r) => r.rowIndex);
    }, [4]],
    ['tower list', async () => {
      const sheet = await parseExcelInWorker(underTitle(['LAC', 'CI', 'Latitude', 'Longitude'], [5301, 10001, 23.8, 90.4], [5301, 10002, 23.9, 90.5]));
      return towersFromSheet(sheet).towers.map((t) => t.ci);
    }, ['10001', '10002']],
  ])('%s', async (_source, read, expected) => {
    expect(await read()).toEqual(expected);
  });
});

// A record's time written in two columns, the day in one and the time of
// day in the other (date cells, time-only cells or texts): every import
// reads the two together instead of the office suite's day zero
// (31/12/1899) or midnight.
import { utils, write } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { parseDate } from '../base/dateUtils';
import { importCdrFile } from '../cdr';
import { buildVoipRecords } from '../chat_voip';
import { parseIpdrRows } from '../ipdr';
import { parseLacRows } from '../location';
import { bkashFromRows, nagadFromRows } from '../mobile_money';
import { parseExcelInWorker, readRowsInWorker } from '../records/largeFileReader';
import { joinDateAndTime, timeCellShape } from '../records/splitDateTime';
import { parseSmsRows } from '../sms';

const file = { name: 'split.xlsx' };
const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo - 1, d, h, mi, s).toISOString();

// 25 January 2025 and 20:15:30 as the office suite stores them: a day serial and a fraction of a day.
const DAY = { t: 'n', v: 45682, z: 'dd/mm/yyyy' };
const TIME = { t: 'n', v: (20 * 3600 + 15 * 60 + 30) / 86400, z: 'hh:mm:ss' };
const DAY2 = { t: 'n', v: 45683, z: 'dd/mm/yyyy' };
const TIME2 = { t: 'n', v: 0.5, z: 'h:mm AM/PM' };

function bytes(rows: unknown[][], bookType: 'xlsx' | 'csv' = 'xlsx'): ArrayBuffer {
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows), 'S');
  const out = write(book, { type: bookType === 'csv' ? 'string' : 'array', bookType }) as ArrayBuffer | string;
  return typeof out === 'string' ? (new TextEncoder().encode(out).buffer as ArrayBuffer) : out;
}

type Case = [string, (day: unknown, time: unknown, day2: unknown, time2: unknown) => Promise<unknown[]>];
const sources: Case[] = [
  ['CDR', async (d, t, d2, t2) => {
    const sheet = await parseExcelInWorker(bytes([['Call Date', 'Call Time', 'A Party', 'B Party', 'Duration', 'Call Type'], [d, t, '01711000111', '01812345000', '00:03:15', 'MOC'], [d2, t2, '01711000111', '01812345000', '00:00:05', 'MTC']]));
    return (await importCdrFile(file, sheet, 'CDR 1')).records.map((r) => parseDate(r.START_DTTIME)?.toISOString());
  }],
  ['IPDR', async (d, t, d2, t2) => {
    const sheet = await parseExcelInWorker(bytes([['MSISDN', 'Start Date', 'Start Time', 'Server IP', 'URL'], ['8801711000111', d, t, '1.2.3.4', 'a.com'], ['8801711000111', d2, t2, '1.2.3.4', 'b.com']]));
    return (await parseIpdrRows(sheet.fullSheet, file, sheet.rowNumbers)).records.map((r) => r.startTime);
  }],
  ['SMS', async (d, t, d2, t2) => {
    const rows = await readRowsInWorker(bytes([['Date', 'Event Time', 'A Party', 'B Party', 'Direction', 'Message Content'], [d, t, '01711000111', '01812345000', 'SMSMO', 'hi'], [d2, t2, '01711000111', '01812345000', 'SMSMT', 'ok']]));
    return (await parseSmsRows(rows, file)).records.map((r) => r.Timestamp);
  }],
  ['LAC', async (d, t, d2, t2) => {
    const rows = await readRowsInWorker(bytes([['Call Date', 'Call Time', 'MSISDN', 'LAC', 'CELL_ID'], [d, t, '01711000111', '5301', '10001'], [d2, t2, '01711000111', '5301', '10002']]));
    return (await parseLacRows(rows, file)).records.map((r) => r.DATE_TIME);
  }],
  ['VoIP', async (d, t, d2, t2) => {
    const sheet = await parseExcelInWorker(bytes([['Date', 'Call Time', 'Phone Number', 'Direction Name', 'Duration (min)'], [d, t, '8801711000111', 'Outgoing call to 8801812345000 (IMO)', '2.5'], [d2, t2, '8801711000111', 'Incoming call from 8801812345000 (IMO)', '1']]));
    return buildVoipRecords(file.name, sheet.fullSheet, sheet.rowNumbers).records.map((r) => r.timestamp);
  }],
  ['Nagad', async (d, t, d2, t2) => {
    const sheet = await parseExcelInWorker(bytes([['SI.', 'Date', 'Time', 'TXN ID', 'TXN TYPE', 'TXN_AMT'], ['1', d, t, 'TX1', 'Cash In', '500'], ['2', d2, t2, 'TX2', 'Cash Out', '200']]));
    return (await nagadFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)).records.map((r) => r.TXN_DATE_TIME);
  }],
  ['bKash', async (d, t, d2, t2) => {
    const sheet = await parseExcelInWorker(bytes([['SL', 'Trx Id', 'Transaction Date', 'Transaction Time', 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount'], ['1', 'TX1', d, t, 'Cash In', '01711000111', '01812345000', '500'], ['2', 'TX2', d2, t2, 'Send Money', '01711000111', '01812345000', '200']]));
    return (await bkashFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)).records.map((r) => r.transactionDate);
  }],
];

describe('a day column beside a time-of-day column', () => {
  const expected = [local(2025, 1, 25, 20, 15, 30), local(2025, 1, 26, 12, 0)];
  it.each(sources)('%s: date cells and time-only cells', async (_source, read) => {
    expect(await read(DAY, TIME, DAY2, TIME2)).toEqual(expected);
  });
  it.each(sources)('%s: texts', async (_source, read) => {
    expect(await read('25/01/2025', '8:15:30 PM', '26/01/2025', '12:00')).toEqual(expected);
  });

  it('tells a day, a time of day and both apart, and joins the two', () => {
    expect([new Date(Date.UTC(1899, 11, 31, 8)), new Date(Date.UTC(1904, 0, 1, 8)), new Date(Date.UTC(2025, 0, 25)), new Date(Date.UTC(2025, 0, 25, 8)), '08:15', '25/01/2025', '25/01/2025 08:15', 'x', '']
      .map(timeCellShape)).toEqual(['time', 'time', 'date', 'dateTime', 'time', 'date', 'dateTime', 'other', 'blank']);
    expect(joinDateAndTime(new Date(Date.UTC(2025, 0, 25)), new Date(Date.UTC(1904, 0, 1, 23, 59, 59)))).toEqual(new Date(Date.UTC(2025, 0, 25, 23, 59, 59)));
    expect(joinDateAndTime('25/01/2025', '12:05 AM')).toBe('25/01/2025 00:05:00');
    expect(joinDateAndTime('', '12:05')).toBeNull();
  });

  it('leaves a duration written as a time alone', async () => {
    // "Duration" holds times of day by its cells, but its title says what it is.
    const sheet = await parseExcelInWorker(bytes([['Date', 'A Party', 'B Party', 'Duration', 'Call Type', 'Start Time'], [DAY, '01711000111', '01812345000', TIME, 'MOC', '2025-01-25 10:00:00']]));
    expect((await importCdrFile(file, sheet, 'CDR 1')).records.map((r) => r.START_DTTIME)).toEqual(['2025-01-25 10:00:00']);
  });
});

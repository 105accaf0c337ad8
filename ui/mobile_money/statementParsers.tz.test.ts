import { describe, expect, it, vi, beforeEach, afterEach } from 'vitest';
import { sheetBytes } from '../records/testing/workbooks';
import {
  bkashDirectionFromType,
  bkashFromRows,
  mapBkashHeader,
  mapNagadHeader,
  nagadFromRows,
  parseBkashExcelFile,
  parseNagadExcelFile,
} from './statementParsers';

const file = (name: string, rows: unknown[][]) => new File([sheetBytes(rows)], name);
const local = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo - 1, d, h, mi).toISOString();

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('statement header aliases', () => {
  it.each([
    ['SI.', 'si'], ['Sl No', 'si'], ['TXN_DATE_TIME', 'TXN_DATE_TIME'], ['Transaction Date-Time', 'TXN_DATE_TIME'],
    ['TXN ID', 'TXN_ID'], ['Txn. Type', 'TXN_TYPE'], ['Account No', 'STATEMENT_FOR_ACC'], ['To Account', 'TXN_WITH_ACC'],
    ['Dr-Cr', 'TXN_TYPE_DR_CR'], ['Dr/Cr', null], ['TXN_AMT', 'TXN_AMT'], ['Closing Balance', 'AVAILABLE_BLC_AFTER_TXN'],
    ['লেনদেনের সময়', 'TXN_DATE_TIME'], ['লেনদেন আইডি', 'TXN_ID'], ['টাকার পরিমাণ', 'TXN_AMT'], ['মাধ্যম', 'CHANNEL'],
    ['Service Fee', null], ['Fee Amount', null], ['', null],
  ])('Nagad %s -> %s', (h, f) => expect(mapNagadHeader(h)).toBe(f));

  it.each([
    ['Trx Id', 'trxId'], ['Transaction Date', 'transactionDate'], ['Trx_Type', 'trxType'], ['Receiver Name', 'receiverName'],
    ['Transacted Amount', 'transactedAmount'], ['Fee', 'fee'], ['Fee Amount', 'fee'], ['Transaction Fee (BDT)', 'fee'], ['ফি', 'fee'],
    ['প্রেরক', 'sender'], ['প্রাপক', 'receiver'], ['ট্রানজেকশন আইডি', 'trxId'], ['তারিখ ও সময়', 'transactionDate'],
    ['টাকার পরিমাণ', 'transactedAmount'], ['বর্তমান ব্যালেন্স', 'balance'], ['Remarks', null],
  ])('bKash %s -> %s', (h, f) => expect(mapBkashHeader(h)).toBe(f));
});

describe('bkashDirectionFromType', () => {
  it.each([
    ['Send Money', 'DEBIT'], ['Payment', 'DEBIT'], ['Cash Out', 'DEBIT'], ['Mobile Recharge', 'DEBIT'],
    ['Cash In', 'CREDIT'], ['Receive Money', 'CREDIT'], ['Payment Received', 'CREDIT'], ['Add Money', 'CREDIT'],
    ['Bonus', 'OTHER'],
  ])('%s -> %s', (t, d) => expect(bkashDirectionFromType(t)).toBe(d));
});

const NAGAD_HEADER = ['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS'];

describe('parseNagadExcelFile', () => {
  it('finds the header under title rows, cleans amounts and directions and drops rows without an id', async () => {
    const { records, headers } = await parseNagadExcelFile(
      file('nagad.xlsx', [
        ['Nagad Account Statement'],
        ['Account: 01711223344', 'Period: 01/03/2026 - 15/03/2026'],
        NAGAD_HEADER,
        [1, '2026-03-01 13:30:00', 'T1', 'Bill Pay', '01711223344', '01322000707', 'APP', 'n/a', 'DR', '৳1,800.00', '29450.50 Tk.', 'Success'],
        [2, 'sometime', 'T2', 'Cash In', '01711223344', 'SYSTEM', 'USSD', '', 'cr.', '500', '', 'Success'],
        [3, '2026-03-02 10:00:00', '', 'Cash In', '01711223344', '', '', '', 'CR', '500', '', ''],
        [4, '', 'T4', 'Transfer', '01711223344', '', '', '', 'transfer', 'abc', '', ''],
        [5, '2026-03-03 10:00:00', 'T5', 'Transfer', '01711223344', '', '', '', 'transfer', '', '', ''],
      ]),
    );
    expect(headers).toEqual(NAGAD_HEADER);
    expect(records.map((r) => r.TXN_ID)).toEqual(['T1', 'T2', 'T5']);
    expect(records[0]).toMatchObject({ TXN_DATE_TIME: local(2026, 3, 1, 13, 30), TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1800, AVAILABLE_BLC_AFTER_TXN: 29450.5, rowIndex: 4, fileName: 'nagad.xlsx' });
    expect(records[0]).not.toHaveProperty('REFERENCE');
    expect(records[1]).toMatchObject({ TXN_DATE_TIME: 'sometime', TXN_TYPE_DR_CR: 'CREDIT', TXN_WITH_ACC: 'SYSTEM' });
    expect(records[2].TXN_TYPE_DR_CR).toBe('TRANSFER');
    expect(records[0].id).toMatch(/^nagad\.xlsx-3-[0-9a-z]{5}$/);
  });

  it('reads Bengali headers', async () => {
    const { records } = await nagadFromRows('bn.xlsx', [
      ['ক্রমিক নং', 'লেনদেনের সময়', 'লেনদেন আইডি', 'বিবরণ', 'অ্যাকাউন্ট', 'ডেবিট ক্রেডিট', 'টাকার পরিমাণ', 'অবশিষ্ট ব্যালেন্স'],
      ['১', '2026-03-05 14:02:00', 'N1', 'Send Money', '', 'DR', '25,000', '100'],
    ]);
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({ TXN_ID: 'N1', TXN_AMT: 25000, TXN_TYPE_DR_CR: 'DEBIT', AVAILABLE_BLC_AFTER_TXN: 100, TXN_DATE_TIME: local(2026, 3, 5, 14, 2) });
  });

  it('reads a sheet without a header row in the operator layout, from the serial-number row on', async () => {
    const { records, headers } = await nagadFromRows('raw.xlsx', [
      ['1', '2026-03-01 13:30:00', 'T1', 'Cash Out', '01711223344', '01322000707', 'APP', '', 'DR', '1000', '5', 'Success'],
      ['2', '2026-03-01 14:30:00', 'T2', 'Cash In', '01711223344', 'SYSTEM', 'APP', '', 'CR', '700', '705', 'Success'],
    ]);
    expect(headers).toEqual(NAGAD_HEADER);
    // Row 0 stands in as the header row when no serial-number title exists.
    expect(records.map((r) => r.TXN_ID)).toEqual(['T2']);
  });

});

const BKASH_HEADER = ['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance'];

describe('parseBkashExcelFile', () => {
  it('cleans amounts like Nagad, derives the direction and keeps the fee apart from the amount', async () => {
    const { records, headers } = await parseBkashExcelFile(
      file('bkash.xlsx', [
        BKASH_HEADER,
        [1, 'B1', '2026-03-05 14:31:00', 'Cash In', '01715000202', '01819556677', '', '', '৳24,500', '0', '24,600'],
        [2, 'B2', '2026-03-05 14:48:00', 'Payment Received', '01713667788', '01819556677', 'Shop', '', '500 tk', '', ''],
        [3, 'B3', '2026-03-05 15:00:00', 'Send Money', '01819556677', '01713667788', '', '', 'none', '', ''],
        [4, '', '', '', '', '', '', '', '0', '', ''],
        [5, 'B5', '', '', '', '', '', '', '100', '', ''],
      ]),
    );
    expect(headers).toEqual(BKASH_HEADER);
    expect(records.map((r) => r.trxId)).toEqual(['B1', 'B2', 'B5']);
    expect(records[0]).toMatchObject({ transactedAmount: 24500, fee: 0, balance: 24600, transactionDirection: 'CREDIT', transactionDate: local(2026, 3, 5, 14, 31) });
    expect(records[1]).toMatchObject({ transactedAmount: 500, transactionDirection: 'CREDIT', receiverName: 'Shop' });
    expect(records[2]).not.toHaveProperty('transactionDirection');
  });

  it('reads Bengali headers and never takes a fee column as the amount', async () => {
    const { records } = await bkashFromRows('bn.xlsx', [
      ['ক্রমিক', 'ট্রানজেকশন আইডি', 'তারিখ ও সময়', 'লেনদেনের বিবরণ', 'প্রেরক', 'প্রাপক', 'টাকার পরিমাণ', 'ফি (টাকা)', 'ব্যালেন্স'],
      ['1', 'B9', '2026-03-05 15:20:00', 'Send Money', '01713667788', '01911000777', '23,500', '10', '50'],
    ]);
    expect(records[0]).toMatchObject({ trxId: 'B9', transactedAmount: 23500, fee: 10, balance: 50, sender: '01713667788', transactionDirection: 'DEBIT' });
  });

  it('falls back to the operator layout with row 0 as the header row', async () => {
    const { records, headers } = await bkashFromRows('raw.xlsx', [
      ['1', 'B1', '5-Mar-26 10:00', 'Cash In', '017', '018', '', '', '100', '0', '100'],
      ['2', 'B2', '5-Mar-26 11:00', 'Cash Out', '018', '019', '', '', '50', '0', '50'],
    ]);
    expect(headers).toEqual(BKASH_HEADER);
    expect(records.map((r) => r.trxId)).toEqual(['B2']);
  });

  it('rejects a broken workbook', async () => {
    await expect(parseBkashExcelFile(new File([new Uint8Array([0x50, 0x4b, 3, 4, 9, 9])], 'broken.xlsx'))).rejects.toThrow();
  });
});

describe('operator layout fallback', () => {
  // A header-less CDR export: a time, an operator, the two parties, a duration and a usage type.
  const cdrRows = Array.from({ length: 6 }, (_, i) => [
    `2026030107${String(10 + i)}21`, 'GP', '8801713667788', '8801933001010', String(20 + i), 'MTC', '3G', '470', '01', '02100', '10201', '861234056789012',
  ]);
  it.each([
    ['Nagad', nagadFromRows],
    ['bKash', bkashFromRows],
  ] as const)('%s: takes no CDR rows for transactions by position', async (_label, fromRows) => {
    const { records } = await fromRows('GP_CDR_noheader.xlsx', cdrRows);
    expect(records).toEqual([]);
  });

  it('still reads a header-less statement whose dates and amounts sit in the operator layout', async () => {
    const rows = [1, 2, 3].map((i) => [String(i), `B${i}`, `2026-03-0${i} 10:00:00`, 'Cash In', '01715000202', '01713667788', '', '', String(100 * i), '0', '500']);
    const { records } = await bkashFromRows('raw.xlsx', rows);
    expect(records.map((r) => r.trxId)).toEqual(['B2', 'B3']);
  });
});

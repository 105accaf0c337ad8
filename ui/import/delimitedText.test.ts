// Delimited text as operators and Windows users send it, through the panels
// that take .csv: fields are texts as written (leading zeros, 19-digit
// identifiers), amounts follow the file's decimal separator, and bytes that
// are not UTF-8 decode as UTF-16 or Windows-1252.
import { describe, expect, it, vi } from 'vitest';
import { importCdrUpload } from './CdrUploadPanel';
import { BKASH_UPLOAD, importSourceUpload, NAGAD_UPLOAD } from './otherSourceUploads';
import { importSheetUpload, SMS_SOURCE } from './SheetUploadPanel';
import { pointDecimal, usesDecimalComma } from '../records/decimalComma';
import { decodeTextFile, sniffTextEncoding } from '../records/textEncoding';
import { forcedText } from '../records/delimitedCells';
import { checkDroppedFile } from './dropChecks';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import type { BkashRecord, NagadRecord } from '../mobile_money';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const noop = () => {};
const utf8 = (text: string) => new TextEncoder().encode(text);
function utf16le(text: string, bom = true): Uint8Array {
  const out = new Uint8Array((bom ? 2 : 0) + text.length * 2);
  if (bom) out.set([0xff, 0xfe]);
  for (let i = 0; i < text.length; i++) {
    out[(bom ? 2 : 0) + 2 * i] = text.charCodeAt(i) & 0xff;
    out[(bom ? 2 : 0) + 2 * i + 1] = text.charCodeAt(i) >> 8;
  }
  return out;
}
// Windows-1252 for the characters used here.
const CP1252: Record<string, number> = { '€': 0x80, '–': 0x96, '‘': 0x91, '’': 0x92, 'é': 0xe9 };
const cp1252 = (text: string) => Uint8Array.from([...text].map((c) => CP1252[c] ?? c.charCodeAt(0)));

async function addedBy<R>(run: (add: (f: UploadedDataFile<R>) => void) => Promise<unknown>): Promise<UploadedDataFile<R>> {
  const add = vi.fn();
  await run(add);
  expect(add).toHaveBeenCalledTimes(1);
  return add.mock.calls[0][0] as UploadedDataFile<R>;
}

const SMS_CSV = 'Timestamp,A Party,B Party,Direction,Message Content\n2025-01-05 10:00:00,01711000111,8988011234567890123,SMSMO,Price €5 – ‘ok’\n';

describe('delimited text through the panels', () => {
  it.each<[string, Uint8Array]>([
    ['UTF-8', utf8(SMS_CSV)],
    ['UTF-8 with a byte-order mark', utf8('\uFEFF' + SMS_CSV)],
    ['UTF-16 with a byte-order mark, tab-separated', utf16le(SMS_CSV.replace(/,/g, '\t'))],
    ['UTF-16 without a byte-order mark', utf16le(SMS_CSV, false)],
    ['UTF-16 without a byte-order mark, holding one emoji', utf16le(SMS_CSV.replace('Price', 'Price \u{1F600}'), false)],
    ['Windows-1252', cp1252(SMS_CSV)],
  ])('SMS %s: leading zeros, long identifiers and the text as written', async (_case, bytes) => {
    await checkDroppedFile(new File([bytes as BlobPart], 'sms.csv'), 50, ['.xlsx', '.xls', '.csv']);
    const file = await addedBy((add) => importSheetUpload(new File([bytes as BlobPart], 'sms.csv'), 'SMS 1', SMS_SOURCE, noop, add as never));
    expect(file.records).toHaveLength(1);
    expect(file.records[0]).toMatchObject({
      PrimaryUserInRecord: '01711000111', OtherPartyOrServiceInRecord: '8988011234567890123', Content: expect.stringMatching(/^Price (\u{1F600} )?€5 – ‘ok’$/u),
      Timestamp: new Date(2025, 0, 5, 10).toISOString(), rowIndex: 2,
    });
  });

  it('bKash: sender numbers and transaction ids as written, amounts with decimal commas', async () => {
    const csv = [
      'SL;Trx Id;Transaction Date;Trx Type;Sender;Receiver;Transacted Amount;Fee;Balance',
      '1;8988011234567890123;2025-01-05 10:00:00;Cash In;01711000111;01812345000;1.500,50;0,00;1.500,50',
      '2;TX2;2025-01-05 11:00:00;Send Money;01711000111;01812345000;5,00;0,50;1.495,00',
      '3;TX3;2025-01-05 12:00:00;Payment;01711000111;01812345000;37,00;0;1.458,00',
    ].join('\r\n');
    const file = await addedBy<BkashRecord>((add) => importSourceUpload(new File([csv], 'bkash.csv'), 'bKash 1', BKASH_UPLOAD, noop, add as never));
    expect(file.records.map((r) => [r.trxId, r.sender, r.transactedAmount, r.fee, r.balance])).toEqual([
      ['8988011234567890123', '01711000111', 1500.5, 0, 1500.5],
      ['TX2', '01711000111', 5, 0.5, 1495],
      ['TX3', '01711000111', 37, 0, 1458],
    ]);
  });

  it('Nagad: thousands commas keep the point as the decimal separator', async () => {
    const csv = 'SI.,TXN_DATE_TIME,TXN ID,TXN TYPE,TXN_AMT,AVAILABLE_BLC_AFTER_TXN\n1,2025-01-05 10:00:00,T1,Cash In,"1,500","1,500.50"\n2,2025-01-05 11:00:00,T2,Cash Out,25.5,"1,475.00"\n';
    const file = await addedBy<NagadRecord>((add) => importSourceUpload(new File([csv], 'nagad.csv'), 'Nagad 1', NAGAD_UPLOAD, noop, add as never));
    expect(file.records.map((r) => [r.TXN_AMT, r.AVAILABLE_BLC_AFTER_TXN])).toEqual([[1500, 1500.5], [25.5, 1475]]);
  });

  it('the CDR panel takes .csv, its numbers as written', async () => {
    const csv = 'Start Time,A Party,B Party,Duration,Call Type,IMEI\n05/01/2025 10:00:00,01711000111,01812345000,65,MOC,356938035643809\n';
    const file = await addedBy((add) => importCdrUpload(new File([csv], 'cdr.csv'), 'Case File 1', noop, add as never));
    expect(file.records[0]).toMatchObject({ APARTY: '01711000111', BPARTY: '01812345000', CALL_DURATION: '65', IMEI: '356938035643809', rowIndex: 2 });
  });
});

describe('the decimal separator of an amount column', () => {
  it.each<[string[], boolean]>([
    [['1.500,50', '5,00', '37,00'], true],
    [['12,50', '500'], true],
    [['৳ 1.234,56', 'n/a', ''], true],
    [['1,500', '2,000'], false],
    [['1,500.50', '12.5'], false],
    [['500', '20'], false],
    [['12,50', '1,234.56'], false],
  ])('%j reads comma-decimal: %s', (texts, comma) => {
    expect(usesDecimalComma(texts)).toBe(comma);
  });
  it('rewrites comma-decimal texts with a point', () => {
    expect(['1.500,50', 'Tk 37,00', '-2,5'].map(pointDecimal)).toEqual(['1500.50', '37.00', '-2.5']);
  });
});

describe('text encodings', () => {
  it('sniffs UTF-8, UTF-16 and Windows-1252, and calls NUL-laden bytes binary', () => {
    expect(sniffTextEncoding(utf8('a,b\n'))).toBe('utf-8');
    expect(sniffTextEncoding(utf16le('a,b\n'))).toBe('utf-16le');
    expect(sniffTextEncoding(Uint8Array.from([0xfe, 0xff, 0, 0x61]))).toBe('utf-16be');
    expect(sniffTextEncoding(cp1252('Café €5'))).toBe('windows-1252');
    expect(sniffTextEncoding(Uint8Array.from([0x61, 0, 0, 0, 0x62, 0x63, 0x64, 0]))).toBeNull();
    expect(decodeTextFile(cp1252('Price €5 – ‘ok’ é'))).toBe('Price €5 – ‘ok’ é');
  });

  // Random lines of mostly ASCII with Bengali, Latin beyond ASCII, emoji and characters whose low byte is 0
  // (U+0100, U+0A00, U+2000): UTF-16 in either byte order without a mark is told by the pattern of its NULs.
  it('tells UTF-16 without a byte-order mark by the pattern of NULs over the whole sample', () => {
    let seed = 7;
    const next = (n: number) => {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      return (seed >>> 0) % n;
    };
    const others = ['\u{1F600}', '\u{1F4DE}', 'ঢাকা', 'é', '\u0100', '\u0A00', '\u2000', '৳'];
    for (let k = 0; k < 300; k++) {
      let text = 'Date,Number,Text\r\n';
      while (text.length < 40 + next(3000)) {
        text += next(4) === 0 ? others[next(others.length)] : String.fromCharCode(0x20 + next(0x5f));
        if (next(30) === 0) text += '\r\n';
      }
      const le = utf16le(text, false);
      const be = le.slice();
      for (let i = 0; i + 1 < be.length; i += 2) [be[i], be[i + 1]] = [le[i + 1], le[i]];
      expect(sniffTextEncoding(le), text).toBe('utf-16le');
      expect(sniffTextEncoding(be), text).toBe('utf-16be');
      expect(decodeTextFile(le)).toBe(text);
      // The same bytes with stray NULs everywhere are binary.
      const binary = le.slice();
      for (let i = 0; i < binary.length; i += 3) binary[i] = 0;
      expect(sniffTextEncoding(binary)).toBeNull();
    }
  });
});

describe("Excel's forced-text form", () => {
  it.each<[string, string]>([
    ['="00123"', '00123'],
    ['="01711000111"', '01711000111'],
    ['="a ""quoted"" word"', 'a "quoted" word'],
    ['=""', ''],
    ['="Hi" she said "ok"', '="Hi" she said "ok"'],
    ['="a"b"', '="a"b"'],
    ['=SUM(A1:A2)', '=SUM(A1:A2)'],
    ['="x', '="x'],
  ])('%s reads %j', (field, text) => {
    expect(forcedText(field)).toBe(text);
  });

  it('a CSV cell ="Hi" she said "ok" stays as written through a panel', async () => {
    const csv = 'Timestamp,A Party,B Party,Direction,Message Content\n2025-01-05 10:00:00,="01711000111",01812345000,SMSMO,="Hi" she said "ok"\n';
    const file = await addedBy((add) => importSheetUpload(new File([csv], 'sms.csv'), 'SMS 1', SMS_SOURCE, noop, add as never));
    expect(file.records[0]).toMatchObject({ PrimaryUserInRecord: '01711000111', Content: '="Hi" she said "ok"' });
  });
});

// The CDR import that makes records as the reader's batches arrive must give
// exactly the records of the import of the whole sheet, field by field: for
// every CDR file of the office corpus and the samples, for the same sheets
// lengthened so their decisions are taken on the first rows, and for sheets
// whose later rows undo what the first rows decided.
import { existsSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { importCdrFile, importCdrStream, type CdrStreamOptions } from './cdrImport';
import { holdsWholeRecords, newWholeRecord } from './wholeRecord';
import type { CdrRecord } from './cdrRecord';
import { recordColumns, recordColumnSteps, type RecordColumns } from './recordColumns';
import { runToEnd } from '../base/slicedWork';
import { parseExcelInWorker, streamSheetInWorker, type SheetBatchStream } from '../records/largeFileReader';
import { assembled, batchesOf, itemStream } from '../records/testing/sheetStreams';
import type { ParsedSheet, SheetRow } from '../records/readSpreadsheet';
import { sheetBytes } from '../records/testing/workbooks';
import { xlsxFromParts } from '../records/testing/xlsxParts';
import { LEAVE_TO_GENERAL_READER, readWithNativeReader } from '../records/nativeSheetReader';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples');
const office = join(__dirname, '..', 'records', 'testing', 'office');
const corpus = (JSON.parse(readFileSync(join(office, 'corpus.json'), 'utf8')) as { files: { file: string; panel: string }[] }).files;
const CDR_FILES: [string, string][] = [
  ...corpus.filter((f) => f.panel === 'cdr').map((f) => [f.file, join(office, 'corpus', f.file)] as [string, string]),
  ...['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'].map(
    (f) => [`samples/cdr/${f}`, join(samples, 'cdr', f)] as [string, string],
  ),
];

beforeAll(() => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}, 60_000);

// The reading runs on this thread: no worker can be started under Node.
const noWorker = { createWorker: () => { throw new Error('no workers here'); } };
const bytesOf = (path: string) => {
  const b = readFileSync(path);
  return () => b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength) as ArrayBuffer;
};

/** Records without the identities made afresh on every import. */
const comparable = (records: readonly CdrRecord[]) =>
  records.map((r) => {
    const { id: _id, sourceFileId: _file, ...rest } = r as CdrRecord & Record<string, unknown>;
    return rest;
  });

interface Outcome {
  records: Record<string, unknown>[];
  headers: string[];
  rowCount: number;
  streamed: boolean;
  readAgain: number;
}

async function streamed(stream: SheetBatchStream, readAgain: () => Promise<ParsedSheet>, extra: Partial<CdrStreamOptions> = {}): Promise<Outcome> {
  let again = 0;
  let shares = 0;
  const { file, rowCount } = await importCdrStream({ name: 'cdr.xlsx' }, stream, 'Case File 1', {
    readAgain: () => {
      again++;
      return readAgain();
    },
    onShare: () => shares++,
    ...extra,
  });
  expectColumnsAsRead(file.records);
  expectWholeAsMarked(file.records);
  return { records: comparable(file.records), headers: file.headers, rowCount, streamed: shares > 0 && again === 0, readAgain: again };
}

/** What the import kept as the file's columns (read while the records were made) is what reading the records afresh gives. */
function expectColumnsAsRead(records: CdrRecord[]) {
  const kept = recordColumns(records);
  const fresh = runToEnd(recordColumnSteps([...records]));
  const plain = (c: RecordColumns) => ({
    count: c.count, valid: [...c.valid], time: [...c.time], duration: [...c.duration], needs: [...c.needs],
    usage: [...c.usage].map((u) => c.usageValues[u]), network: [...c.network].map((u) => c.networkValues[u]),
    cell: [...c.cellKey].map((k) => (k < 0 ? null : `${c.keyLacs[k]}|${c.keyCells[k]}`)),
    ids: [[...c.aParty], [...c.bParty], [...c.lac], [...c.cell]], usageClass: [...c.usageClass],
  });
  expect(plain(kept)).toEqual(plain(fresh));
}

/** A records array marked as whole records holds records of exactly the whole record's keys, in its order. */
function expectWholeAsMarked(records: CdrRecord[]) {
  if (!holdsWholeRecords(records)) return;
  const keys = Object.keys(newWholeRecord('f', 'cdr.xlsx')).join();
  expect(records.filter((r) => Object.keys(r).join() !== keys)).toEqual([]);
}

async function whole(sheet: ParsedSheet) {
  const file = await importCdrFile({ name: 'cdr.xlsx' }, sheet, 'Case File 1');
  return { records: comparable(file.records), headers: file.headers, rowCount: sheet.fullSheet.length };
}

/** The sheet's data rows repeated below it until it holds `rows` rows, the sheet's row numbers running on. */
function lengthened(sheet: ParsedSheet, rows: number): { rows: SheetRow[]; rowNumbers: number[] } {
  const body = sheet.fullSheet.slice(1);
  const out = [...sheet.fullSheet];
  const numbers = sheet.fullSheet.map((_, i) => sheet.rowNumbers?.[i] ?? i + 1);
  for (let k = 0; out.length < rows && body.length > 0; k++) {
    out.push(body[k % body.length]);
    numbers.push(numbers[numbers.length - 1] + 1);
  }
  return { rows: out, rowNumbers: numbers };
}

describe('CDR records made as the batches arrive equal those of the whole sheet', () => {
  it.each(CDR_FILES)('%s', async (_name, path) => {
    const bytes = bytesOf(path);
    const sheet = await parseExcelInWorker(bytes(), noWorker);
    const expected = await whole(sheet);
    const got = await streamed(streamSheetInWorker(bytes(), noWorker), () => parseExcelInWorker(bytes(), noWorker));
    expect(got.records.length).toBeGreaterThan(0);
    expect(got.records).toEqual(expected.records);
    expect(got.headers).toEqual(expected.headers);
    expect(got.rowCount).toBe(expected.rowCount);
    expect(got.readAgain).toBe(0);

    // Lengthened past the rows the decisions need, in small batches: decided on the first rows, then streamed.
    const long = lengthened(sheet, 700);
    const { items } = batchesOf(long.rows, long.rowNumbers, 64);
    const longSheet = await assembled(items);
    const expectedLong = await whole(longSheet);
    const gotLong = await streamed(itemStream(items), async () => longSheet);
    expect(gotLong.streamed).toBe(true);
    expect(gotLong.records).toEqual(expectedLong.records);
    expect(gotLong.headers).toEqual(expectedLong.headers);
    expect(gotLong.rowCount).toBe(expectedLong.rowCount);
  });
});

const HEADER = ['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type', 'Network', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address'];
const pad2 = (n: number) => String(n).padStart(2, '0');
function cdrRow(i: number): SheetRow {
  const when = `2024-03-${pad2(1 + (i % 28))} ${pad2(i % 24)}:${pad2(i % 60)}:${pad2((i * 7) % 60)}`;
  return [when, 'GP', '01711000111', `0181${String(1000000 + i).slice(-7)}`, String(i % 300), i % 3 ? 'MOC' : 'SMS-MT', '4G', '470', '01', '12', String(3000 + (i % 9)), '356938035643809', '470010123456789', `Road ${i % 30}`];
}
const cdrRows = (n: number, from = 0) => Array.from({ length: n }, (_, i) => cdrRow(from + i));
const numbersFrom = (rows: readonly unknown[], first = 1) => rows.map((_, i) => first + i);

describe('later rows that undo what the first rows decided', () => {
  // How each is read: streamed after the first rows, read again whole, or held whole until the sheet's end decides.
  const cases: [string, 'streamed' | 'read again' | 'whole', () => { rows: SheetRow[]; rowNumbers?: number[] }][] = [
    [
      'a column that appears only far down the sheet', 'read again',
      () => {
        const rows = [HEADER, ...cdrRows(900)];
        rows[800] = [...rows[800], 'late remark'];
        return { rows };
      },
    ],
    [
      'rows that come out of order', 'read again',
      () => {
        const rows = [HEADER, ...cdrRows(600)];
        const rowNumbers = numbersFrom(rows);
        // Sheet row 50 written again after row 500: the reader keeps both, in sheet order.
        rows.splice(500, 0, cdrRow(9999));
        rowNumbers.splice(500, 0, 50);
        return { rows, rowNumbers };
      },
    ],
    [
      'titles under which no row is valid (read in canonical order, kept beside from the first rows)', 'streamed',
      () => {
        const titles = ['Zeit', 'Betreiber', 'Nummer', 'Gegenstelle', 'Dauer', 'Art', 'Netz', 'IMEI', 'X1', 'X2', 'X3'];
        const rows: SheetRow[] = [titles, ...cdrRows(700).map((r) => r.slice(0, 11))];
        return { rows };
      },
    ],
    [
      'a time column blank until a row far down (decided on the whole sheet)', 'whole',
      () => {
        const titles = ['Zeit', 'Betreiber', 'A Party', 'Gegenstelle', 'Dauer', 'Call Type', 'Netz', 'IMEI', 'Start Time', 'X2', 'X3'];
        const rows: SheetRow[] = [titles, ...cdrRows(700).map((r) => [...r.slice(0, 8), '', '', ''])];
        rows[650] = [...rows[650].slice(0, 8), '2024-03-05 10:11:12', '', ''];
        return { rows };
      },
    ],
    [
      'a time-of-day column blank for its first rows beside a date column', 'streamed',
      () => {
        const header = ['Call Date', 'Call Time', 'A Party', 'B Party', 'Duration', 'Call Type'];
        const rows: SheetRow[] = [header];
        for (let i = 0; i < 900; i++) {
          const r = cdrRow(i);
          const when = String(r[0]);
          rows.push([when.slice(0, 10), i < 400 ? '' : when.slice(11), r[2], r[3], r[4], r[5]]);
        }
        return { rows };
      },
    ],
  ];

  it.each(cases)('%s: %s', async (_name, how, make) => {
    const { rows, rowNumbers } = make();
    const { items } = batchesOf(rows, rowNumbers ?? numbersFrom(rows), 100);
    const sheet = await assembled(items);
    const expected = await whole(sheet);
    const got = await streamed(itemStream(items), async () => sheet);
    expect(got.streamed ? 'streamed' : got.readAgain === 1 ? 'read again' : 'whole').toBe(how);
    expect(expected.records.length).toBeGreaterThan(0);
    expect(got.records).toEqual(expected.records);
    expect(got.headers).toEqual(expected.headers);
    expect(got.rowCount).toBe(expected.rowCount);
  });

  it('reads a workbook whose later rows are wider again whole, through the reader', async () => {
    const rows: unknown[][] = [HEADER, ...cdrRows(5000)];
    rows[4500] = [...rows[4500], 'late remark'];
    const bytes = sheetBytes(rows);
    const copy = () => bytes.slice(0);
    const expected = await whole(await parseExcelInWorker(copy(), noWorker));
    const got = await streamed(streamSheetInWorker(copy(), noWorker), () => parseExcelInWorker(copy(), noWorker));
    expect(got.readAgain).toBe(1);
    expect(expected.records[0]).toHaveProperty('COL_14', '');
    expect(got.records).toEqual(expected.records);
  }, 60_000);

  it('streams a plain workbook through the reader without reading it again', async () => {
    const bytes = sheetBytes([HEADER, ...cdrRows(5000)]);
    const copy = () => bytes.slice(0);
    const expected = await whole(await parseExcelInWorker(copy(), noWorker));
    const got = await streamed(streamSheetInWorker(copy(), noWorker), () => parseExcelInWorker(copy(), noWorker));
    expect(got.streamed).toBe(true);
    expect(got.records).toHaveLength(5000);
    expect(got.records).toEqual(expected.records);
  }, 60_000);
});

describe('a refused or failed streamed import', () => {
  const { items } = batchesOf([HEADER, ...cdrRows(600)], numbersFrom([HEADER, ...cdrRows(600)]), 100);

  it('refuses by the first rows before any record is made and stops the reading', async () => {
    const stream = itemStream(items);
    const checked: number[] = [];
    await expect(
      importCdrStream({ name: 'x.xlsx' }, stream, 'Case File 1', {
        readAgain: () => Promise.reject(new Error('not read again')),
        checkRows: (rows) => {
          checked.push(rows.length);
          throw new Error('This file looks like an IPDR export.');
        },
      }),
    ).rejects.toThrow('This file looks like an IPDR export.');
    expect(checked).toEqual([100]);
    expect(stream.stopped()).toBe(true);
  });

  it.each([
    ['in the first batch', 0],
    ['after records were made', 4],
  ])("gives the reader's failure %s and stops the reading", async (_name, failAt) => {
    const stream = itemStream(items, failAt);
    await expect(
      importCdrStream({ name: 'x.xlsx' }, stream, 'Case File 1', { readAgain: () => Promise.reject(new Error('not read again')) }),
    ).rejects.toThrow('The workbook is damaged: a part of it cannot be unpacked.');
    expect(stream.stopped()).toBe(true);
  });
});

describe('every row of a sheet is read once', () => {
  // A CDR sheet of `rows` rows (the title row counted) whose times are serials in a date format before row
  // `firstIso` and ISO date cells (t="d", as openpyxl's iso_dates writes them) from there on; `prefixedAt`
  // puts a row in a prefixed element there, a form the WebAssembly reader leaves to the general reader.
  function isoCdr(rows: number, firstIso: number, prefixedAt = 0): ArrayBuffer {
    const cell = (ref: string, text: string) => `<c r="${ref}" t="inlineStr"><is><t>${text}</t></is></c>`;
    // Numbers that do not pack away, so the sheet unpacks in many pieces as a real one does.
    let seed = 12345;
    const digits = (n: number) => {
      let out = '';
      for (let i = 0; i < n; i++) out += String((seed = (seed * 1103515245 + 12345) % 2147483648) % 10);
      return out;
    };
    let xml = `<row r="1">${cell('A1', 'START_DTTIME')}${cell('B1', 'APARTY')}${cell('C1', 'BPARTY')}${cell('D1', 'CALL_DURATION')}${cell('E1', 'USAGE_TYPE')}</row>`;
    for (let r = 2; r <= rows; r++) {
      const minute = r % 60;
      const when = r >= firstIso
        ? `<c r="A${r}" t="d" s="2"><v>2024-03-01T08:${String(minute).padStart(2, '0')}:00</v></c>`
        : `<c r="A${r}" s="2"><v>${45352 + (8 * 60 + minute) / 1440}</v></c>`;
      const body = `${when}${cell(`B${r}`, '8801711000111')}${cell(`C${r}`, `8801${digits(9)}`)}<c r="D${r}"><v>${r % 300}</v></c>${cell(`E${r}`, 'MOC')}${cell(`F${r}`, digits(40))}`;
      xml += r === prefixedAt ? `<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="${r}">${body}</x:row>` : `<row r="${r}">${body}</row>`;
    }
    return xlsxFromParts(xml);
  }

  it.each([
    [100, 2], [4097, 2], [4100, 4098], [5999, 5000], [9000, 8500],
  ])('%i rows with ISO date cells from row %i: read by the WebAssembly reader, every record once', async (rows, firstIso) => {
    const bytes = isoCdr(rows, firstIso);
    expect(await readWithNativeReader(new Uint8Array(bytes.slice(0)), { shared: () => {}, batch: () => {} })).not.toBe(LEAVE_TO_GENERAL_READER);
    const sheet = await parseExcelInWorker(bytes.slice(0), noWorker);
    expect(sheet.fullSheet.length).toBe(rows);
    expect(sheet.fullSheet[rows - 1][0]).toEqual(new Date(Date.UTC(2024, 2, 1, 8, rows % 60)));
    const expected = await whole(sheet);
    expect(expected.records.length).toBe(rows - 1);
    const got = await streamed(streamSheetInWorker(bytes.slice(0), noWorker), () => parseExcelInWorker(bytes.slice(0), noWorker));
    expect(got.records).toEqual(expected.records);
    expect(got.readAgain).toBe(0);
  }, 60_000);

  it.each([[5999, 5000], [5999, 3]])('%i rows left to the general reader at row %i, after batches went out or before: every record once', async (rows, prefixedAt) => {
    const bytes = isoCdr(rows, rows + 1, prefixedAt);
    const sheet = await parseExcelInWorker(bytes.slice(0), noWorker);
    expect(sheet.fullSheet.length).toBe(rows);
    expect(sheet.rowNumbers).toEqual(Array.from({ length: rows }, (_, i) => i + 1));
    const expected = await whole(sheet);
    expect(expected.records.length).toBe(rows - 1);
    const got = await streamed(streamSheetInWorker(bytes.slice(0), noWorker), () => parseExcelInWorker(bytes.slice(0), noWorker));
    expect(got.records).toEqual(expected.records);
  }, 60_000);
});

// Workbooks written by the office suite and by openpyxl (records/testing/office, made
// by its make_fixtures.py) read exactly as they show there, through the
// WebAssembly reader and the general reader alike, and in the CDR records:
// every date-time to the second, the header row under a title, error cells
// and numbers formatted with leading zeros.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { importCdrFile } from '../cdr';
import { parseExcelInWorker } from '../records/largeFileReader';
import { LEAVE_TO_GENERAL_READER, readWithNativeReader } from '../records/nativeSheetReader';
import { cellToText, parseExcelFromBuffer, type ParsedSheet } from '../records/readSpreadsheet';

const folder = join(__dirname, '..', 'records', 'testing', 'office');
const expected = JSON.parse(readFileSync(join(folder, 'expected.json'), 'utf8')) as {
  times: string[];
  aParty: string;
  bParty: string[];
  charge: Record<string, string[]>;
};
const bytesOf = (name: string) => new Uint8Array(readFileSync(join(folder, name))).buffer as ArrayBuffer;

const readers: [string, (bytes: ArrayBuffer) => Promise<ParsedSheet>][] = [
  ['the WebAssembly reader', (bytes) => parseExcelInWorker(bytes)],
  ['the general reader', async (bytes) => parseExcelFromBuffer(bytes)],
];
const cases = ['openpyxl.xlsx', 'libreoffice.xlsx'].flatMap((file) => readers.map(([reader, read]) => [file, reader, read] as const));

describe('office-suite workbooks', () => {
  it.each(['openpyxl.xlsx', 'libreoffice.xlsx'])('%s is read by the WebAssembly reader itself', async (file) => {
    const result = await readWithNativeReader(new Uint8Array(bytesOf(file)), { shared: () => {}, batch: () => {} });
    expect(result).not.toBe(LEAVE_TO_GENERAL_READER);
  });

  it.each(cases)('%s through %s: the cells as the office suite shows them', async (file, _reader, read) => {
    const sheet = await read(bytesOf(file));
    const [title, header, ...rows] = sheet.fullSheet;
    expect(title[0]).toMatch(/^Call detail records/);
    expect(header).toEqual(['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type', 'Charge']);
    expect(rows.map((r) => cellToText(r[0]))).toEqual(expected.times);
    expect(rows.map((r) => r[2])).toEqual(expected.times.map(() => expected.aParty));
    expect(rows.map((r) => r[3])).toEqual(expected.bParty);
    expect(rows.slice(0, 3).map((r) => cellToText(r[6]))).toEqual(expected.charge[file]);
  });

  it.each(cases)('%s through %s: the CDR records', async (file, _reader, read) => {
    const { records } = await importCdrFile({ name: file }, await read(bytesOf(file)), 'CDR 1');
    expect(records.map((r) => r.START_DTTIME)).toEqual(expected.times);
    // The header sits in row 3 under a title and a blank row: the first record is sheet row 4.
    expect(records.map((r) => r.rowIndex)).toEqual(expected.times.map((_, i) => i + 4));
    expect(new Set(records.map((r) => r.APARTY))).toEqual(new Set([expected.aParty]));
    expect(records.map((r) => r.BPARTY)).toEqual(expected.bParty);
    expect(records.slice(0, 3).map((r) => (r as unknown as Record<string, string>).Charge)).toEqual(expected.charge[file]);
  });
});

// The SMS and IPDR panels keep a file's records as columns, each record made
// when a view reads it: on generated workbooks of every shape the imports
// know, what the panel adds must read exactly as the records made one
// object per row (keys, key order, values), through the filters, every
// record's list, the distinct values, a file's removal, the kept copy of the
// case imported again, and the exports; a damaged workbook leaves the store
// as it was, with the same text as the import at once.
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { isRowList } from '../base/rowList';
import { sheetBytes } from '../records/testing/workbooks';
import { parseExcelFileWithProgress, readSheetRowsKeepingBlanks } from '../records/readSpreadsheet';
import { belowHeaderReading } from '../records/sheetRecords';
import { readAllRows } from '../records/streamedSheet';
import { fileRowsOf } from '../records/rowColumns';
import { flattenFileRecords, removeStoreFile, uniqueFieldValues, uniqueFileValues } from '../records/fileStoreState';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { globallyFilteredSms, initialSmsFilterState, smsReading, type SmsFilterState } from '../sms';
import { globallyFilteredIpdr, initialIpdrFilterState, ipdrReading, type IpdrFilterState } from '../ipdr';
import { allRows, buildCSV, exportRows } from '../base/exportUtils';
import { importSheetUpload, IPDR_SOURCE, SMS_SOURCE } from './SheetUploadPanel';
import { filterWords, recordSheet, type RecordSheetKind } from './testing/recordSheets';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
type Rec = Record<string, unknown>;
type File_ = UploadedDataFile<Rec>;

const SOURCES = { sms: SMS_SOURCE, ipdr: IPDR_SOURCE } as const;

/** The panel's import of a generated sheet: the store file it adds. */
async function imported(kind: RecordSheetKind, file: File): Promise<File_> {
  let added: File_ | null = null;
  await importSheetUpload(file, `${kind} source`, SOURCES[kind] as never, () => {}, (f) => (added = f as unknown as File_));
  return added!;
}

/** The records made one object per row, as the import made them before its files were kept as columns. */
async function objectRecords(kind: RecordSheetKind, file: File): Promise<Rec[]> {
  if (kind === 'sms') {
    const rows = await readSheetRowsKeepingBlanks(file);
    const reading = smsReading(rows, file, belowHeaderReading);
    await readAllRows(reading, rows);
    return reading.records as unknown as Rec[];
  }
  const sheet = await parseExcelFileWithProgress(file);
  const reading = ipdrReading(sheet.fullSheet, file, belowHeaderReading);
  await readAllRows(reading, sheet.fullSheet, sheet.rowNumbers);
  return reading.records as unknown as Rec[];
}

/** A generated file both ways: the panel's store file and the same file of plain records (the reference). */
async function bothWays(kind: RecordSheetKind, seed: number, n: number, name = `${kind}-${seed}.xlsx`) {
  const file = new File([sheetBytes(recordSheet(kind, seed, n))], name);
  const columns = await imported(kind, file);
  const objects = await objectRecords(kind, file);
  // The panel gives each record a fresh id and the file's id as its source, in place.
  const records = objects.map((r, i) => ({ ...r, id: columns.records[i]?.id, sourceFileId: columns.id }));
  return { file, columns, plain: { ...columns, records } as File_ };
}

const json = (list: readonly unknown[]) => JSON.stringify(list);

describe('a file kept as columns reads as its records made one object per row', () => {
  const cases = (['sms', 'ipdr'] as const).flatMap((kind) => [1, 2, 3, 4, 5, 6].map((seed) => [kind, seed] as const));

  it.each(cases)('%s, seed %i: keys, key order, values; ids of their own, the same object while held', async (kind, seed) => {
    const { columns, plain } = await bothWays(kind, seed, 300 + seed * 97);
    expect(isRowList(columns.records)).toBe(true);
    expect(fileRowsOf(columns.records)).toBeDefined();
    expect(columns.records.length).toBe(plain.records.length);
    expect(columns.records.length).toBeGreaterThan(100);
    expect(json(columns.records)).toBe(json(plain.records));
    expect([...columns.records]).toStrictEqual(plain.records);
    const ids = columns.records.map((r) => r.id as string);
    expect(ids.every((id) => UUID.test(id))).toBe(true);
    expect(new Set(ids).size).toBe(ids.length);
    const held = columns.records[7];
    expect(columns.records[7]).toBe(held);
  }, 60_000);
});

const smsFilter = (r: () => number, fileIds: readonly string[]): SmsFilterState => ({
  ...initialSmsFilterState(),
  searchTerm: filterWords(r),
  filterByNumber: r() < 0.3 ? String(Math.floor(r() * 10)) : '',
  contentKeyword: r() < 0.3 ? filterWords(r) : '',
  dateFrom: r() < 0.3 ? `2024-03-${String(1 + Math.floor(r() * 10)).padStart(2, '0')}` : undefined,
  dateTo: r() < 0.3 ? `2024-03-${String(8 + Math.floor(r() * 12)).padStart(2, '0')}` : undefined,
  direction: r() < 0.3 ? ['SMSMO', 'smsmt', 'Other', 'nope'][Math.floor(r() * 4)] : '',
  selectedFileIds: r() < 0.4 ? fileIds.filter(() => r() < 0.5) : [],
});

const ipdrFilter = (r: () => number, fileIds: readonly string[]): IpdrFilterState => ({
  ...initialIpdrFilterState(),
  searchTerm: filterWords(r),
  dateFrom: r() < 0.3 ? `2024-03-${String(1 + Math.floor(r() * 10)).padStart(2, '0')}` : undefined,
  dateTo: r() < 0.3 ? `2024-03-${String(8 + Math.floor(r() * 12)).padStart(2, '0')}` : undefined,
  serverIPs: r() < 0.3 ? ['10.0.0.1', '157.240.1.35', 'none'].filter(() => r() < 0.6) : undefined,
  applicationTypes: r() < 0.3 ? ['Facebook', 'WhatsApp', 'none'].filter(() => r() < 0.6) : undefined,
  selectedFileIds: r() < 0.4 ? fileIds.filter(() => r() < 0.5) : [],
});

describe('the store over files kept as columns gives what it gives over plain records', () => {
  it.each([['sms', 11], ['sms', 12], ['ipdr', 13], ['ipdr', 14]] as const)('%s, seed %i: filters, every record, distinct values, removal, exports', async (kind, seed) => {
    const made = await Promise.all([0, 1, 2].map((k) => bothWays(kind, seed * 10 + k, 150 + k * 60)));
    const files = made.map((m) => m.columns);
    const plain = made.map((m) => m.plain);
    const ids = files.map((f) => f.id);
    const r = seededRandom(seed);
    for (let t = 0; t < 40; t++) {
      const got = kind === 'sms' ? globallyFilteredSms(files as never, smsFilter(r, ids)) : globallyFilteredIpdr(files as never, ipdrFilter(r, ids));
      // The same filter drawn again over the plain records.
      const again = seededRandom(seed);
      for (let k = 0; k < t; k++) void (kind === 'sms' ? smsFilter(again, ids) : ipdrFilter(again, ids));
      const want = kind === 'sms' ? globallyFilteredSms(plain as never, smsFilter(again, ids)) : globallyFilteredIpdr(plain as never, ipdrFilter(again, ids));
      expect(json(got)).toBe(json(want));
    }
    // Every record, and each field's distinct values.
    const all = flattenFileRecords(files);
    expect(json(all)).toBe(json(plain.flatMap((f) => f.records)));
    const fields = new Set(plain.flatMap((f) => f.records.flatMap((x) => Object.keys(x))));
    for (const field of [...fields, 'absent']) {
      expect(uniqueFileValues(files, all, field)).toEqual(uniqueFieldValues(plain.flatMap((f) => f.records), field));
    }
    // A file removed: the rest as before.
    const kept = removeStoreFile({ files, filter: { selectedFileIds: [] }, activeTab: null }, files[1].id).files;
    expect(json(flattenFileRecords(kept))).toBe(json([...plain[0].records, ...plain[2].records]));
    // An export reads the records the list makes, row by row.
    const keys = [...fields];
    const csv = (list: readonly Rec[]) => buildCSV(allRows(exportRows(list, (x) => keys.map((k) => x[k] as string))), keys);
    expect(csv(all)).toBe(csv(plain.flatMap((f) => f.records)));
  }, 60_000);

  it.each(['sms', 'ipdr'] as const)('%s: the kept copy of a dropped file imported again reads the same, with ids of its own', async (kind) => {
    const first = await bothWays(kind, 21, 200);
    const restored = await imported(kind, first.file);
    const strip = (list: readonly Rec[]) => list.map((x) => ({ ...x, id: '', sourceFileId: '' }));
    expect(json(strip(restored.records))).toBe(json(strip(first.columns.records)));
    expect(restored.records[0].id).not.toBe(first.columns.records[0].id);
    expect(restored.records[0].sourceFileId).toBe(restored.id);
  }, 60_000);

  it.each(['sms', 'ipdr'] as const)('%s: a cut-off workbook is refused with the text the import at once gives, nothing added', async (kind) => {
    const bytes = new Uint8Array(sheetBytes(recordSheet(kind, 31, 2000)));
    const file = new File([bytes.slice(0, Math.floor(bytes.length * 0.6))], `${kind}.xlsx`);
    const atOnce = await objectRecords(kind, file).then(() => null, (e: Error) => e.message);
    expect(atOnce).not.toBeNull();
    const add = vi.fn();
    await expect(importSheetUpload(file, 'src', SOURCES[kind] as never, () => {}, add)).rejects.toThrow(atOnce!);
    expect(add).not.toHaveBeenCalled();
  }, 60_000);
});

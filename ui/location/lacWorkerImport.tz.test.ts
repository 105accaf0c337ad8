// The LAC/cell panel's reading of a dropped workbook, where the reader's
// worker maps every batch after the opening to columns and the page makes
// the records from them, must give the records of the plain reading of the
// whole sheet (one object per row from its cells) and the file's columns
// those records give: on generated workbooks with awkward numbers, Bengali
// texts, blank and "n/a" cells, a split day and time, one field from two
// columns, several sheets and columns the LAC fields do not know (a file
// refused or broken midway: ui/import/lacWorkerUpload.test.ts).
import { describe, expect, it, vi } from 'vitest';
import { importLacStream, lacReaderOptions, resolveLacHeader } from './lacImport';
import { lacFileColumnsOf } from './lacColumns';
import { recordTime } from './lacTime';
import type { LacRecord } from './lacRecord';
import { referenceLacRecords } from './testing/lacRowReference';
import { readRowsInWorker, type SheetBatchStream, type SheetStreamItem, type SheetWorker, type WorkerOptions } from '../records/largeFileReader';
import { createSheetResponder } from '../records/sheetWorkerBody';
import { LAC_ROW_MAPPERS } from './lacSheetMapping';
import { readSheetRowsKeepingBlanks, streamExcelFileWithProgress } from '../records/readSpreadsheet';
import { withLaterSheets } from '../records/laterSheets';
import { dumpWorkbook } from './testing/lacDumpWorkbooks';
import { xlsxFromParts } from '../records/testing/xlsxParts';

vi.spyOn(console, 'warn').mockImplementation(() => {});

/**
 * The panel's streamed reading of a dropped file, counting the batches that
 * came mapped by the worker; `swap` hands the second and third of them on in
 * the other order.
 */
async function panelReading(file: File, swap = false, options: WorkerOptions = lacReaderOptions()) {
  const stream = await streamExcelFileWithProgress(file, undefined, options);
  let mapped = 0;
  let again = 0;
  const pending: SheetStreamItem[] = [];
  const counted: SheetBatchStream = {
    ...stream,
    next: async () => {
      if (pending.length > 0) return pending.shift()!;
      const item = await stream.next();
      if ('mapped' in item && ++mapped === 2 && swap) {
        const third = await stream.next();
        if ('mapped' in third) mapped++;
        pending.push(item);
        return third;
      }
      return item;
    },
  };
  const out = await importLacStream(file, counted, {
    readAgain: () => {
      again++;
      return readSheetRowsKeepingBlanks(file);
    },
  });
  return { ...out, mapped, again };
}

/**
 * A worker whose answers cross as a browser worker's do: cloned, their
 * buffers moved (the sender's left empty), each in a task of its own.
 */
function cloningWorker(): SheetWorker {
  let stopped = false;
  const respond = createSheetResponder((reply, transfer) => {
    const data = structuredClone(reply, { transfer: transfer ?? [] });
    setTimeout(() => !stopped && worker.onmessage?.({ data } as MessageEvent));
  }, LAC_ROW_MAPPERS);
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (message) => void setTimeout(() => void respond(message)),
    terminate: () => void (stopped = true),
  };
  return worker;
}

/** The plain reading of the whole file: every row of the first sheet, the sheets continuing it after it. */
async function plainReading(file: File) {
  const first = await readRowsInWorker(await file.arrayBuffer());
  const { rows } = await withLaterSheets(file, first);
  return referenceLacRecords(rows, file.name);
}

const TEXT_FIELDS = ['MSISDN', 'LAC', 'CELL_ID', 'OTHER_PARTY_NUMBER', 'IMEI'] as const;

/** The file's columns kept with the records are what the records themselves give. */
function expectColumnsOfRecords(records: readonly LacRecord[]) {
  const c = lacFileColumnsOf(records);
  expect(c, 'the file keeps its columns').toBeDefined();
  const text = (id: number) => (id < 0 ? undefined : c!.table.texts[id]);
  expect(c!.count).toBe(records.length);
  records.forEach((rec, i) => {
    for (const f of TEXT_FIELDS) if (text(c![f][i]) !== rec[f]) expect({ row: i, field: f, column: text(c![f][i]) }).toEqual({ row: i, field: f, column: rec[f] });
    const tower = rec.LAC && rec.CELL_ID ? `${rec.LAC}-${rec.CELL_ID}` : undefined;
    if (text(c!.tower[i]) !== tower) expect({ row: i, tower: text(c!.tower[i]) }).toEqual({ row: i, tower });
    const t = rec.DATE_TIME ? recordTime(rec.DATE_TIME) : NaN;
    if (!Object.is(c!.times[i], t)) expect({ row: i, time: c!.times[i] }).toEqual({ row: i, time: t });
  });
}

describe('the LAC panel reading with rows mapped on the worker', () => {
  it.each([
    [1, 9000, 1],
    [2, 6000, 1],
    [3, 9000, 3],
    [4, 7000, 2],
    [5, 8500, 1],
    [6, 6500, 1],
    [9, 7000, 1],
  ])('gives the plain reading\'s records and their columns on generated workbook %i (%i rows, %i sheets)', async (seed, n, sheets) => {
    const { bytes, header } = dumpWorkbook(seed, n, sheets);
    expect(resolveLacHeader('Location Area Code')).toBe('LAC');
    const file = new File([bytes], `dump-${seed}.xlsx`);
    const got = await panelReading(file);
    const want = await plainReading(file);
    expect(got.how).toBe('streamed');
    expect(got.again).toBe(0);
    expect(got.mapped, 'batches mapped on the worker').toBeGreaterThan(0);
    expect(got.headers).toEqual(header);
    expect(got.records.length).toBe(want.length);
    // Every sheet's rows are there, not the first sheet's alone.
    expect(got.records.length).toBeGreaterThan(0.8 * n);
    expect(got.records).toStrictEqual(want);
    expectColumnsOfRecords(got.records);
  });

  /** A plain dump where every row names its LAC and cell: every batch's rows are all kept. */
  const everyRowKept = (n: number) => {
    let xml = '<row r="1"><c r="A1" t="inlineStr"><is><t>MSISDN</t></is></c><c r="B1" t="inlineStr"><is><t>LAC</t></is></c><c r="C1" t="inlineStr"><is><t>Cell ID</t></is></c><c r="D1" t="inlineStr"><is><t>Duration</t></is></c></row>';
    for (let r = 2; r <= n; r++) {
      xml += `<row r="${r}"><c r="A${r}" t="inlineStr"><is><t>88017${String((r * 7919) % 4000).padStart(8, '0')}</t></is></c><c r="B${r}"><v>${1201 + (r % 4)}</v></c>` +
        `<c r="C${r}"><v>${10_001 + (r % 5)}</v></c><c r="D${r}"><v>${(r * 31) % 900}</v></c></row>`;
    }
    return xlsxFromParts(xml);
  };
  it.each([
    ['generated workbook 21, 14,000 rows', () => dumpWorkbook(21, 14_000).bytes],
    ['generated workbook 22, 16,000 rows on 2 sheets', () => dumpWorkbook(22, 16_000, 2).bytes],
    ['a dump of 20,000 rows, every one kept', () => everyRowKept(20_000)],
  ])('gives the same records when the worker\'s columns cross as moved buffers (%s)', async (name, bytes) => {
    const file = new File([bytes()], `${name}.xlsx`);
    const got = await panelReading(file, false, { ...lacReaderOptions(), createWorker: cloningWorker });
    expect(got.how).toBe('streamed');
    expect(got.mapped).toBeGreaterThan(1);
    expect(got.records).toStrictEqual(await plainReading(file));
    expectColumnsOfRecords(got.records);
  });

  it('reads the sheet again, to the same records, when the worker\'s rows come out of order', async () => {
    const file = new File([dumpWorkbook(11, 16_000).bytes], 'dump-11.xlsx');
    const got = await panelReading(file, true);
    expect(got.how).toBe('at once');
    expect(got.again).toBe(1);
    expect(got.records).toStrictEqual(await plainReading(file));
  });

  it('decides again on the general reader\'s rows when the reading is withdrawn after the worker mapped some', async () => {
    const inline = (ref: string, t: string) => `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`;
    let xml = `<row r="1">${inline('A1', 'MSISDN')}${inline('B1', 'LAC')}${inline('C1', 'Cell ID')}${inline('D1', 'Duration')}${inline('E1', 'Date Time')}</row>`;
    for (let r = 2; r <= 16_000; r++) {
      const cells = inline(`A${r}`, `8801711${String(r % 977).padStart(6, '0')}`) + `<c r="B${r}"><v>${1201 + (r % 3)}</v></c>` +
        inline(`C${r}`, r % 50 === 0 ? 'n/a' : `1000${r % 7}`) + `<c r="D${r}"><v>${r % 11 === 0 ? 0.1 + 0.2 : r % 600}</v></c>` +
        inline(`E${r}`, `2026-03-07 20:${String(r % 60).padStart(2, '0')}:05`);
      // A row in a prefixed element, a form the WebAssembly reader leaves to the general reader, well after the opening.
      xml += r === 15_000 ? `<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="${r}">${cells}</x:row>` : `<row r="${r}">${cells}</row>`;
    }
    const file = new File([xlsxFromParts(xml)], 'withdrawn.xlsx');
    const got = await panelReading(file);
    expect(got.mapped).toBeGreaterThan(0);
    expect(got.how).toBe('streamed');
    expect(got.again).toBe(0);
    expect(got.records).toHaveLength(15_999);
    expect(got.records).toStrictEqual(await plainReading(file));
    expectColumnsOfRecords(got.records);
  });
});

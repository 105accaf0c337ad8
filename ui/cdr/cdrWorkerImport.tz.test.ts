// The CDR panel's reading of a dropped workbook through the real reader,
// where the reader's worker reads every batch after the opening into
// columns and the page keeps them as the file's columns, must give the
// records of the page's import of the whole sheet, record for record and key
// for key, and the columns those records give: on generated workbooks of
// every header spelling, with awkward numbers, Bengali texts, blanks, a
// split day and time and second columns of one field; a sheet with fields
// beyond the canonical ones is read on the page as objects, alike.
import { describe, expect, it, vi } from 'vitest';
import { cdrReaderOptions, importCdrFile, importCdrStream } from './cdrImport';
import type { CdrRecord } from './cdrRecord';
import { recordColumns, recordColumnSteps, type RecordColumns } from './recordColumns';
import { holdsWholeRecords } from './wholeRecord';
import { runToEnd } from '../base/slicedWork';
import { countRowsMade } from '../base/testing/rowsMade';
import { parseExcelInWorker, type SheetBatchStream } from '../records/largeFileReader';
import { streamExcelFileWithProgress } from '../records/readSpreadsheet';
import { cdrWorkbook } from './testing/cdrWorkbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

// The page's import of the whole sheet, as it reads a file the worker path does not take.
const noWorker = { createWorker: () => { throw new Error('no workers here'); } };
const bytesOf = (file: File): ArrayBuffer => (file as File & { bytes: ArrayBuffer }).bytes.slice(0);
const fileOf = (bytes: ArrayBuffer, name: string) => Object.assign(new File([bytes], name), { bytes });

/** The panel's streamed reading, counting the batches that came read into columns by the worker and the records made meanwhile. */
async function panelReading(file: File) {
  const stream = await streamExcelFileWithProgress(file, undefined, cdrReaderOptions());
  let mapped = 0;
  const counted: SheetBatchStream = {
    ...stream,
    next: async () => {
      const item = await stream.next();
      if ('mapped' in item) mapped++;
      return item;
    },
  };
  const uuids = vi.spyOn(crypto, 'randomUUID');
  try {
    const { result: read, made } = await countRowsMade(() => importCdrStream(file, counted, 'Case File 1', { readAgain: () => parseExcelInWorker(bytesOf(file), noWorker) }));
    return { ...read, mapped, uuids: uuids.mock.calls.length, made };
  } finally {
    uuids.mockRestore();
  }
}

async function reference(file: File) {
  const sheet = await parseExcelInWorker(bytesOf(file), noWorker);
  return { file: await importCdrFile(file, sheet, 'Case File 1'), rowCount: sheet.fullSheet.length };
}

/** Records with the truth's identities in place of those made afresh, for strict comparison. */
const namedAs = (records: readonly CdrRecord[], like: readonly CdrRecord[]) =>
  records.map((r, i) => ({ ...r, id: like[i].id, sourceFileId: like[i].sourceFileId }));

function plainColumns(c: RecordColumns) {
  return {
    count: c.count, valid: [...c.valid], time: [...c.time], duration: [...c.duration], needs: [...c.needs],
    usage: [...c.usage].map((u) => c.usageValues[u]), network: [...c.network].map((u) => c.networkValues[u]),
    cell: [...c.cellKey].map((k) => (k < 0 ? null : `${c.keyLacs[k]}|${c.keyCells[k]}`)),
    ids: [[...c.aParty], [...c.bParty], [...c.lac], [...c.cell]], usageClass: [...c.usageClass],
  };
}

describe('CDR rows read into columns on the reader\'s worker equal the page import of the whole sheet', () => {
  // Seeds 2, 3, 4, 6, 7, 8: canonical fields alone (3 and 7 with second columns of one field, 3 and 6 a split day and
  // time); 1 and 5 carry a data-volume and an unknown column. A random seed each run, said in its name.
  const random = 10 + Math.floor(Math.random() * 1e6);
  it.each([2, 3, 4, 6, 7, 8, 1, 5, random])('seed %i', async (seed) => {
    const { bytes } = cdrWorkbook(seed, 9000);
    const file = fileOf(bytes, `cdr-${seed}.xlsx`);
    const expected = await reference(file);
    const got = await panelReading(file);
    const canonical = seed % 4 !== 1;
    expect(holdsWholeRecords(got.file.records)).toBe(canonical);
    if (canonical) {
      expect(got.mapped, 'batches read into columns on the worker').toBeGreaterThan(0);
      // Nothing made per row on the page: no record, no id text (the file's id is the one UUID).
      expect(got.uuids).toBe(1);
      expect(got.made).toBe(0);
    } else expect(got.mapped).toBe(0);
    expect(expected.file.records.length).toBeGreaterThan(4000);
    const records = namedAs(got.file.records, expected.file.records);
    expect(records.length).toBe(expected.file.records.length);
    for (let i = 0; i < records.length; i++) if (JSON.stringify(records[i]) !== JSON.stringify(expected.file.records[i])) expect(records[i]).toStrictEqual(expected.file.records[i]);
    expect(records).toStrictEqual(expected.file.records);
    expect(got.file.records.map((r) => Object.keys(r).join())).toEqual(expected.file.records.map((r) => Object.keys(r).join()));
    expect(got.file.headers).toEqual(expected.file.headers);
    expect(got.rowCount).toBe(expected.rowCount);
    // Every record has its own identity and the file's.
    expect(new Set(got.file.records.map((r) => r.id)).size).toBe(records.length);
    expect(got.file.records.every((r) => r.sourceFileId === got.file.id)).toBe(true);
    // The columns kept with the records are those reading the records afresh gives.
    expect(plainColumns(recordColumns(got.file.records))).toEqual(plainColumns(runToEnd(recordColumnSteps([...got.file.records]))));
  }, 120_000);
});

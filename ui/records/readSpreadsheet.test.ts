import { write } from '@e965/xlsx';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseExcelInWorker, readRowsInWorker, WORKER_TIMEOUT_MESSAGE, WORKER_TIMEOUT_MS, type SheetWorker } from './largeFileReader';
import {
  extractFirstSheet,
  parseExcelFile,
  parseExcelFileWithProgress,
  parseExcelFromBuffer,
} from './readSpreadsheet';
import { createSheetResponder, type SheetWorkerMessage } from './sheetWorkerBody';
import { readRowsKeepingBlanks } from './sheetHeaders';
import { makeWorkbook, sheetBytes, workbookBytes, type BookType } from './testing/workbooks';

const BOOKS: BookType[] = ['xlsx', 'xls', 'csv'];

/** A worker that runs the real worker body on a structured clone, as message passing does. */
class CloningWorker implements SheetWorker {
  static created = 0;
  static terminated = 0;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  private respond = createSheetResponder((reply, transfer) => {
    const data = structuredClone(reply, { transfer });
    setTimeout(() => this.onmessage?.({ data } as MessageEvent), 0);
  });
  constructor() {
    CloningWorker.created++;
  }
  postMessage(message: unknown) {
    const request = structuredClone(message);
    setTimeout(() => void this.respond(request), 0);
  }
  terminate() {
    CloningWorker.terminated++;
  }
}

/** The worker body's messages for a request. */
async function answersTo(request: unknown): Promise<SheetWorkerMessage[]> {
  const out: SheetWorkerMessage[] = [];
  await createSheetResponder((m) => out.push(m))(request);
  return out;
}

class SilentWorker implements SheetWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  postMessage() {}
  terminate() {
    this.terminated = true;
  }
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('extractFirstSheet', () => {
  it.each(BOOKS)('fills empty header cells with COL_ names and keeps rows as wide as the range (%s)', (type) => {
    const sheet = parseExcelFromBuffer(sheetBytes([['Name', null, 'Date'], ['a', 1, 'x']], type));
    expect(sheet.headers).toEqual(['Name', 'COL_1', 'Date']);
    // Delimited fields stay texts as written.
    const one = type === 'csv' ? '1' : 1;
    expect(sheet.fullSheet).toEqual([['Name', '', 'Date'], ['a', one, 'x']]);
    expect(sheet.records).toEqual([['a', one, 'x']]);
  });

  it.each(BOOKS)('drops blank rows between data rows (%s)', (type) => {
    const sheet = parseExcelFromBuffer(sheetBytes([['H1', 'H2'], ['a', 1], [], [null, ''], ['b', 2]], type));
    const [one, two] = type === 'csv' ? ['1', '2'] : [1, 2];
    expect(sheet.fullSheet).toEqual([['H1', 'H2'], ['a', one], ['b', two]]);
    expect(sheet.records).toHaveLength(2);
    // The sheet's own row numbers, the blank rows counted.
    expect(sheet.rowNumbers).toEqual([1, 2, 5]);
  });

  it.each(['xlsx', 'xls'] as BookType[])('takes the range from the cells holding a value: a leading blank row is outside it (%s)', (type) => {
    const sheet = parseExcelFromBuffer(sheetBytes([[], ['Name', 'Phone'], ['a', '017']], type));
    expect(sheet.headers).toEqual(['Name', 'Phone']);
    expect(sheet.fullSheet[0]).toEqual(['Name', 'Phone']);
    expect(sheet.records).toEqual([['a', '017']]);
    expect(sheet.rowNumbers).toEqual([2, 3]);
  });

  it('reads only the first sheet: an empty first sheet gives COL_0 and no rows', () => {
    const bytes = workbookBytes(makeWorkbook([], [['A', 'B'], [1, 2]]));
    expect(parseExcelFromBuffer(bytes)).toEqual({ headers: ['COL_0'], fullSheet: [], records: [], rowNumbers: [] });
  });

  it('gives three empty lists for a workbook without sheets', () => {
    expect(extractFirstSheet({ SheetNames: [], Sheets: {} })).toMatchObject({ headers: [], fullSheet: [], records: [] });
    expect(extractFirstSheet({ SheetNames: ['gone'], Sheets: {} })).toMatchObject({ headers: [], fullSheet: [], records: [] });
  });

  it('decodes UTF-8 delimited text instead of garbling it', () => {
    const bytes = new TextEncoder().encode('নাম,ঠিকানা\nরহিম,ঢাকা\n');
    expect(parseExcelFromBuffer(bytes.buffer as ArrayBuffer).fullSheet).toEqual([['নাম', 'ঠিকানা'], ['রহিম', 'ঢাকা']]);
  });

  it('rejects bytes that are no workbook', async () => {
    await expect(parseExcelFile(new Blob([new Uint8Array([0x50, 0x4b, 3, 4, 0, 0, 0, 0, 9, 9])]))).rejects.toThrow();
  });
});

describe('the worker path', () => {
  it.each(BOOKS)('gives the same ParsedSheet and rows as the general reader for the same bytes (%s)', async (type) => {
    const rows = [['Name', null, 'When', 'Flag'], ['Rahim', 12.5, new Date(2024, 0, 31, 23, 59, 58), true], [], ['Karim', 0, '', false]];
    const bytes = sheetBytes(rows, type);
    const viaWorker = await parseExcelInWorker(bytes.slice(0), { createWorker: () => new CloningWorker() });
    expect(viaWorker).toEqual(parseExcelFromBuffer(bytes.slice(0)));
    expect(viaWorker.headers).toEqual(['Name', 'COL_1', 'When', 'Flag']);
    const withBlanks = await readRowsInWorker(bytes.slice(0), { createWorker: () => new CloningWorker() });
    expect(withBlanks).toEqual(readRowsKeepingBlanks(bytes.slice(0)));
  });

  it('sends the rows as batches of typed arrays, shared texts first, then one closing message', async () => {
    const rows = [['N', 'T'], ...Array.from({ length: 5000 }, (_, i) => [i, `t${i % 7}`])];
    const messages = await answersTo({ buffer: write(makeWorkbook(rows), { type: 'array', bookType: 'xlsx', bookSST: true }) as ArrayBuffer });
    expect(Object.keys(messages[0])).toEqual(['shared']);
    const batches = messages.filter((m) => 'batch' in m);
    expect(batches.length).toBeGreaterThan(1);
    expect(batches.every((m) => 'batch' in m && m.batch.cellNumber instanceof Float64Array)).toBe(true);
    expect(messages[messages.length - 1]).toEqual({ done: true, range: { firstRow: 0, lastRow: 5000, firstCol: 0, lastCol: 1 }, sheet: true, reader: 'webassembly' });
   }, 30_000);

  it('answers a bad request or unreadable bytes with one error text', async () => {
    expect(await answersTo({})).toEqual([{ error: 'Invalid buffer received' }]);
    expect(await answersTo({ buffer: 'abc' })).toEqual([{ error: 'Invalid buffer received' }]);
    const replies = await answersTo({ buffer: new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4]).buffer });
    expect(replies).toHaveLength(1);
    expect((replies[0] as { error: string }).error).toMatch(/not a complete \.xlsx workbook/);
  });
});

describe('parseExcelInWorker', () => {
  const bytes = () => sheetBytes([['A'], [1]]);

  it('ends a worker that never answers after 300,000 ms and refuses the file', async () => {
    vi.useFakeTimers();
    const worker = new SilentWorker();
    const result = parseExcelInWorker(bytes(), { createWorker: () => worker });
    const outcome = expect(result).rejects.toThrow(WORKER_TIMEOUT_MESSAGE);
    await vi.advanceTimersByTimeAsync(WORKER_TIMEOUT_MS - 1);
    expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(worker.terminated).toBe(true);
  });

  it.each([
    ['an error reply', { error: 'boom' }, 'boom'],
    ['a reply that is no object', 42, 'Invalid worker response'],
    ['an unknown reply', { rows: [] }, 'Invalid worker response'],
  ])('fails on %s and ends the worker', async (_label, reply, message) => {
    const worker = new SilentWorker();
    worker.postMessage = () => setTimeout(() => worker.onmessage?.({ data: reply } as MessageEvent), 0);
    await expect(parseExcelInWorker(bytes(), { createWorker: () => worker })).rejects.toThrow(message);
    expect(worker.terminated).toBe(true);
  });

  it('refuses the file when the worker fails, naming the cause', async () => {
    const worker = new SilentWorker();
    worker.postMessage = () => setTimeout(() => worker.onerror?.({ message: 'out of memory' } as ErrorEvent), 0);
    await expect(parseExcelInWorker(bytes(), { createWorker: () => worker })).rejects.toThrow(
      'The file could not be read: the reader stopped unexpectedly (out of memory).',
    );
    expect(worker.terminated).toBe(true);
  });

  it('reads on this thread only when no worker can be created', async () => {
    const result = await parseExcelInWorker(bytes(), {
      createWorker: () => {
        throw new Error('no workers here');
      },
    });
    expect(result.records).toEqual([[1]]);
  });
});

describe('parseExcelFileWithProgress', () => {
  const small = () => new Blob([sheetBytes([['Name', 'Phone'], ['Rahim', 1712345678]])]);

  it('hands even a small file to the worker and reports reading, parsing and done', async () => {
    vi.stubGlobal('Worker', CloningWorker);
    CloningWorker.created = CloningWorker.terminated = 0;
    const phases: string[] = [];
    const sheet = await parseExcelFileWithProgress(small(), (p, pct) => phases.push(`${p} ${pct}`));
    expect(CloningWorker.created).toBe(1);
    expect(CloningWorker.terminated).toBe(1);
    expect(phases[0]).toBe('reading 0');
    expect(phases).toContain('parsing 45');
    expect(phases[phases.length - 1]).toBe('done 100');
    expect(sheet.records).toEqual([['Rahim', 1712345678]]);
  });

  it('refuses the file after a worker time-out without reading it again here', async () => {
    vi.useFakeTimers();
    let worker: SilentWorker | undefined;
    vi.stubGlobal('Worker', function () {
      return (worker = new SilentWorker());
    });
    const phases: string[] = [];
    const result = parseExcelFileWithProgress(small(), (p, pct) => phases.push(`${p} ${pct}`));
    const outcome = expect(result).rejects.toThrow(WORKER_TIMEOUT_MESSAGE);
    await vi.waitFor(() => expect(worker).toBeDefined());
    await vi.advanceTimersByTimeAsync(WORKER_TIMEOUT_MS);
    await outcome;
    expect(worker?.terminated).toBe(true);
    expect(phases).not.toContain('done 100');
  });

  it('passes a refusal on to the caller', async () => {
    vi.stubGlobal('Worker', CloningWorker);
    const junk = new Blob([new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4])]);
    await expect(parseExcelFileWithProgress(junk)).rejects.toThrow(/not a complete \.xlsx workbook/);
  });
});

describe('extractFirstSheet on an address-keyed sheet', () => {
  it('gives the same rows as on the dense sheet the reader makes', async () => {
    const { read } = await import('@e965/xlsx');
    const bytes = sheetBytes([[], ['Name', null, 'Date'], ['a', 1, 'x'], [], ['b', '', true]]);
    const keyed = extractFirstSheet(read(bytes, { type: 'array', cellDates: true, sheetStubs: true, dense: false }));
    expect(keyed).toEqual(parseExcelFromBuffer(bytes));
    expect(keyed.fullSheet).toEqual([['Name', '', 'Date'], ['a', 1, 'x'], ['b', '', true]]);
  });
});

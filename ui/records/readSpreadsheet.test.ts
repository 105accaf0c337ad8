import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseExcelInWorker, WORKER_TIMEOUT_MS, type SheetWorker } from './largeFileReader';
import {
  createSheetResponder,
  WORKER_ROW_BATCH,
  type SheetWorkerMessage,
  extractFirstSheet,
  LARGE_FILE_THRESHOLD,
  parseExcelFile,
  parseExcelFileWithProgress,
  parseExcelFromBuffer,
  type ParsedSheet,
} from './readSpreadsheet';
import { makeWorkbook, sheetBytes, workbookBytes, type BookType } from './testing/workbooks';

const BOOKS: BookType[] = ['xlsx', 'xls', 'csv'];

/** A worker that runs the real worker body on a structured clone, as message passing does. */
class CloningWorker implements SheetWorker {
  static created = 0;
  static terminated = 0;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  private respond = createSheetResponder((reply) => {
    const data = structuredClone(reply);
    setTimeout(() => this.onmessage?.({ data } as MessageEvent), 0);
  });
  constructor() {
    CloningWorker.created++;
  }
  postMessage(message: unknown) {
    const request = structuredClone(message);
    setTimeout(() => this.respond(request), 0);
  }
  terminate() {
    CloningWorker.terminated++;
  }
}

/** The worker body's messages for a request, asking for every next batch. */
function answersTo(request: unknown): SheetWorkerMessage[] {
  const out: SheetWorkerMessage[] = [];
  const respond = createSheetResponder((m) => out.push(structuredClone(m)));
  respond(structuredClone(request));
  while (out.length > 0 && 'rows' in out[out.length - 1] && out.length < 100) respond({ next: true });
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
    expect(sheet.fullSheet).toEqual([['Name', '', 'Date'], ['a', 1, 'x']]);
    expect(sheet.records).toEqual([['a', 1, 'x']]);
  });

  it.each(BOOKS)('drops blank rows between data rows (%s)', (type) => {
    const sheet = parseExcelFromBuffer(sheetBytes([['H1', 'H2'], ['a', 1], [], [null, ''], ['b', 2]], type));
    expect(sheet.fullSheet).toEqual([['H1', 'H2'], ['a', 1], ['b', 2]]);
    expect(sheet.records).toHaveLength(2);
  });

  it.each(['xlsx', 'xls'] as BookType[])('gives COL_ headers when the used range starts with a blank row (%s)', (type) => {
    const sheet = parseExcelFromBuffer(sheetBytes([[], ['Name', 'Phone'], ['a', '017']], type));
    expect(sheet.headers).toEqual(['COL_0', 'COL_1']);
    expect(sheet.fullSheet[0]).toEqual(['Name', 'Phone']);
    expect(sheet.records).toEqual([['a', '017']]);
  });

  it('reads only the first sheet: an empty first sheet gives COL_0 and no rows', () => {
    const bytes = workbookBytes(makeWorkbook([], [['A', 'B'], [1, 2]]));
    expect(parseExcelFromBuffer(bytes)).toEqual({ headers: ['COL_0'], fullSheet: [], records: [] });
  });

  it('gives three empty lists for a workbook without sheets', () => {
    expect(extractFirstSheet({ SheetNames: [], Sheets: {} })).toEqual({ headers: [], fullSheet: [], records: [] });
    expect(extractFirstSheet({ SheetNames: ['gone'], Sheets: {} })).toEqual({ headers: [], fullSheet: [], records: [] });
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
  it.each(BOOKS)('gives the same ParsedSheet as the interface thread for the same bytes (%s)', async (type) => {
    const rows = [['Name', null, 'When', 'Flag'], ['Rahim', 12.5, new Date(2024, 0, 31, 23, 59, 58), true], [], ['Karim', 0, '', false]];
    const bytes = sheetBytes(rows, type);
    const direct = parseExcelFromBuffer(bytes.slice(0));
    const viaWorker = await parseExcelInWorker(bytes.slice(0), () => Promise.reject(new Error('no fallback')), {
      createWorker: () => new CloningWorker(),
    });
    expect(viaWorker).toEqual(direct);
    expect(direct.headers).toEqual(['Name', 'COL_1', 'When', 'Flag']);
  });

  it('sends the rows in batches as asked, then the headers and the row count', () => {
    const rows = [['N'], ...Array.from({ length: WORKER_ROW_BATCH + 2 }, (_, i) => [i])];
    const messages = answersTo({ buffer: sheetBytes(rows, 'csv') });
    expect(messages.map((m) => ('rows' in m ? m.rows.length : m))).toEqual([
      WORKER_ROW_BATCH,
      3,
      { headers: ['N'], rowCount: WORKER_ROW_BATCH + 3 },
    ]);
  });

  it('sends nothing unasked', () => {
    const out: SheetWorkerMessage[] = [];
    const respond = createSheetResponder((m) => out.push(m));
    respond({ buffer: sheetBytes([['N'], [1]], 'csv') });
    expect(out).toEqual([{ rows: [['N'], [1]] }]);
    respond({ next: true });
    respond({ next: true });
    expect(out).toHaveLength(2);
    expect(out[1]).toEqual({ headers: ['N'], rowCount: 2 });
  });

  it('answers a bad request or unreadable bytes with one error text', () => {
    expect(answersTo({})).toEqual([{ error: 'Invalid buffer received' }]);
    expect(answersTo({ buffer: 'abc' })).toEqual([{ error: 'Invalid buffer received' }]);
    const replies = answersTo({ buffer: new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4]).buffer });
    expect(replies).toHaveLength(1);
    expect((replies[0] as { error: string }).error).not.toBe('');
  });
});

describe('parseExcelInWorker', () => {
  const bytes = sheetBytes([['A'], [1]]);
  const fallback = vi.fn((b: ArrayBuffer) => parseExcelFromBuffer(b));

  it('abandons a worker that never answers after 300,000 ms', async () => {
    vi.useFakeTimers();
    const worker = new SilentWorker();
    const result = parseExcelInWorker(bytes, fallback, { createWorker: () => worker });
    const outcome = expect(result).rejects.toThrow('Worker timeout - file may be too large');
    await vi.advanceTimersByTimeAsync(WORKER_TIMEOUT_MS - 1);
    expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(worker.terminated).toBe(true);
  });

  it.each([
    ['an error reply', { error: 'boom' }, 'boom'],
    ['a closing reply without the row count', { headers: [] }, 'Invalid worker response'],
    ['a closing reply counting rows that never came', { headers: ['A'], rowCount: 2 }, 'Invalid worker response'],
    ['a reply that is no object', 42, 'Invalid worker response'],
  ])('fails on %s and terminates the worker', async (_label, reply, message) => {
    const worker = new SilentWorker();
    worker.postMessage = () => setTimeout(() => worker.onmessage?.({ data: reply } as MessageEvent), 0);
    await expect(parseExcelInWorker(bytes, fallback, { createWorker: () => worker })).rejects.toThrow(message);
    expect(worker.terminated).toBe(true);
  });

  it('fails on a worker error event', async () => {
    const worker = new SilentWorker();
    worker.postMessage = () => setTimeout(() => worker.onerror?.({ message: 'script failed' } as ErrorEvent), 0);
    await expect(parseExcelInWorker(bytes, fallback, { createWorker: () => worker })).rejects.toThrow('script failed');
    expect(worker.terminated).toBe(true);
  });

  it('uses the fallback reader when no worker can be created', async () => {
    const result = await parseExcelInWorker(bytes, fallback, {
      createWorker: () => {
        throw new Error('no workers here');
      },
    });
    expect(result.records).toEqual([[1]]);
  });
});

describe('parseExcelFileWithProgress', () => {
  // A small sheet that reports the given size: the path is chosen by size alone,
  // and reading megabytes of padding would only slow the suite down.
  function sheetReportingSize(size: number): Blob {
    const blob = new Blob([sheetBytes([['Name', 'Phone'], ['Rahim', 1712345678]])]);
    Object.defineProperty(blob, 'size', { value: size });
    return blob;
  }

  it('reads a file one byte under 5,242,880 bytes on the interface thread', async () => {
    vi.stubGlobal('Worker', CloningWorker);
    CloningWorker.created = 0;
    const phases: string[] = [];
    const sheet = await parseExcelFileWithProgress(sheetReportingSize(LARGE_FILE_THRESHOLD - 1), (p, pct) => phases.push(`${p} ${pct}`));
    expect(CloningWorker.created).toBe(0);
    expect(phases).toEqual(['parsing 50', 'done 100']);
    expect(sheet.records).toEqual([['Rahim', 1712345678]]);
  });

  it('hands a file of exactly 5,242,880 bytes to the worker and gets the same sheet', async () => {
    vi.stubGlobal('Worker', CloningWorker);
    CloningWorker.created = CloningWorker.terminated = 0;
    const phases: string[] = [];
    const file = sheetReportingSize(LARGE_FILE_THRESHOLD);
    const sheet = await parseExcelFileWithProgress(file, (p, pct) => phases.push(`${p} ${pct}`));
    expect(CloningWorker.created).toBe(1);
    expect(CloningWorker.terminated).toBe(1);
    expect(phases[0]).toBe('reading 0');
    expect(phases.slice(-2)).toEqual(['parsing 45', 'done 100']);
    expect(sheet).toEqual(await parseExcelFile(file));
  });

  it('falls back to the interface thread when the worker times out', async () => {
    vi.useFakeTimers();
    let worker: SilentWorker | undefined;
    vi.stubGlobal('Worker', function () {
      return (worker = new SilentWorker());
    });
    const phases: string[] = [];
    const result = parseExcelFileWithProgress(sheetReportingSize(LARGE_FILE_THRESHOLD), (p, pct) => phases.push(`${p} ${pct}`));
    await vi.waitFor(() => expect(worker).toBeDefined());
    await vi.advanceTimersByTimeAsync(WORKER_TIMEOUT_MS);
    const sheet: ParsedSheet = await result;
    expect(worker?.terminated).toBe(true);
    expect(phases.slice(-3)).toEqual(['parsing 45', 'parsing 50', 'done 100']);
    expect(sheet.records).toEqual([['Rahim', 1712345678]]);
  });

  it('passes a failure of the fallback read on to the caller', async () => {
    vi.stubGlobal('Worker', CloningWorker);
    const junk = new Blob([new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4])]);
    Object.defineProperty(junk, 'size', { value: LARGE_FILE_THRESHOLD });
    await expect(parseExcelFileWithProgress(junk)).rejects.toThrow();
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

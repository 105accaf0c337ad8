import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runSpreadsheetDrop, type FileOutcome, type SpreadsheetDropOptions, type UploadProgressItem } from './runSpreadsheetDrop';

const fileNamed = (name: string) => new File(['x'], name);

function harness(process: SpreadsheetDropOptions['processFile'], existingCount = 0) {
  const log: string[] = [];
  let items: UploadProgressItem[] = [];
  const options: SpreadsheetDropOptions = {
    existingCount,
    sourceNamePrefix: 'Case File ',
    setIsLoading: (v) => log.push(`loading ${v}`),
    setError: (e) => log.push(`error ${JSON.stringify(e)}`),
    showProgress: (list) => {
      items = list;
      log.push(`progress ${list.map((i) => `${i.fileName}:${i.message}`).join('|')}`);
    },
    updateProgress: (tempId, status, message) => {
      items = items.map((i) => (i.tempId === tempId ? { ...i, status, message } : i));
    },
    processFile: process,
    unknownErrorText: 'Unknown parsing error.',
    onFinished: () => log.push('finished'),
  };
  return { options, log, items: () => items };
}

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe('runSpreadsheetDrop', () => {
  it('names files by drop position after the files already loaded, failed ones included', async () => {
    const names: string[] = [];
    const h = harness(async (file, sourceName) => {
      names.push(`${file.name}=${sourceName}`);
      if (file.name === 'b.xlsx') throw new Error('File content does not match .xlsx format (expected ZIP).');
      return { status: 'success', message: '3 records added.' };
    }, 2);
    await runSpreadsheetDrop([fileNamed('a.xlsx'), fileNamed('b.xlsx'), fileNamed('c.xlsx')], h.options);
    expect(names.sort()).toEqual(['a.xlsx=Case File 3', 'b.xlsx=Case File 4', 'c.xlsx=Case File 5']);
    expect(h.items().map((i) => [i.fileName, i.status, i.message])).toEqual([
      ['a.xlsx', 'success', '3 records added.'],
      ['b.xlsx', 'error', 'File content does not match .xlsx format (expected ZIP).'],
      ['c.xlsx', 'success', '3 records added.'],
    ]);
    expect(h.log).toEqual([
      'loading true',
      'error null',
      'progress a.xlsx:Validating file...|b.xlsx:Validating file...|c.xlsx:Validating file...',
      'finished',
      'error "b.xlsx: File content does not match .xlsx format (expected ZIP)."',
      'loading false',
    ]);
  });

  it('named by file: each file takes its own name without the extension, "File N" only where the name gives nothing', async () => {
    const names: string[] = [];
    const h = harness(async (file, sourceName) => {
      names.push(`${file.name}=${sourceName}`);
      return { status: 'success', message: '1 records added.' };
    }, 2);
    h.options.sourceNamePrefix = 'File ';
    h.options.namedByFile = true;
    await runSpreadsheetDrop(
      [fileNamed('Rahim GP calls.xlsx'), fileNamed('.xlsx'), fileNamed('cdr.2026-03.csv'), fileNamed('   .xls'), fileNamed('dump')],
      h.options,
    );
    expect(names.sort()).toEqual([
      '   .xls=File 6', '.xlsx=.xlsx', 'Rahim GP calls.xlsx=Rahim GP calls', 'cdr.2026-03.csv=cdr.2026-03', 'dump=dump',
    ].sort());
    expect(names.some((n) => n.includes('Case File'))).toBe(false);
  });

  it('adds files to the store in drop order, whichever is read first, a failed one holding no one up', async () => {
    const store: string[] = [];
    // Read times: the first file is slowest, the last quickest.
    const delay: Record<string, number> = { 'a.xlsx': 30, 'b.xlsx': 20, 'c.xlsx': 5, 'd.xlsx': 1 };
    const h = harness(async (file, sourceName, _setMessage, inDropOrder) => {
      await new Promise((r) => setTimeout(r, delay[file.name]));
      if (file.name === 'b.xlsx') throw new Error('Not a workbook.');
      inDropOrder(() => store.push(sourceName));
      return { status: 'success', message: '1 records added.' };
    });
    await runSpreadsheetDrop(['a.xlsx', 'b.xlsx', 'c.xlsx', 'd.xlsx'].map(fileNamed), h.options);
    expect(store).toEqual(['Case File 1', 'Case File 3', 'Case File 4']);
    expect(h.log.indexOf('finished')).toBeGreaterThan(-1);
  });

  it('runs three files at a time, the next batch after the whole batch', async () => {
    let inFlight = 0;
    const peaks: number[] = [];
    const started: string[] = [];
    const h = harness(async (file) => {
      started.push(file.name);
      inFlight++;
      peaks.push(inFlight);
      await new Promise((r) => setTimeout(r, file.name === 'f1' ? 15 : 1));
      inFlight--;
      return { status: 'success', message: 'ok' } satisfies FileOutcome;
    });
    const files = Array.from({ length: 7 }, (_, i) => fileNamed(`f${i}`));
    await runSpreadsheetDrop(files, h.options);
    expect(Math.max(...peaks)).toBe(3);
    expect(started).toEqual(['f0', 'f1', 'f2', 'f3', 'f4', 'f5', 'f6']);
    // f3 waits for the slow f1 of the first batch.
    expect(peaks[3]).toBe(1);
  });

  it('gives a failure without text the panel wording, and joins every failure on its own line', async () => {
    const h = harness(async (file) => {
      if (file.name === 'x.xlsx') throw {};
      throw new Error('Invalid file type. Please upload .xlsx or .xls files.');
    });
    await runSpreadsheetDrop([fileNamed('x.xlsx'), fileNamed('y.doc')], h.options);
    expect(h.items().map((i) => i.message)).toEqual(['Unknown parsing error.', 'Invalid file type. Please upload .xlsx or .xls files.']);
    const errorLine = h.log.filter((l) => l.startsWith('error ')).pop()!;
    expect(JSON.parse(errorLine.slice(6)).split('\n').sort()).toEqual([
      'x.xlsx: Unknown parsing error.',
      'y.doc: Invalid file type. Please upload .xlsx or .xls files.',
    ]);
    expect(h.log.at(-1)).toBe('loading false');
  });

  it('shows each step of a file on its line', async () => {
    const h = harness(async (_file, _name, setMessage) => {
      setMessage('Reading 1.5 KB...');
      return { status: 'warning', message: 'File appears to be empty.' };
    });
    const seen: string[] = [];
    const update = h.options.updateProgress;
    h.options.updateProgress = (id, status, message) => {
      seen.push(`${status}:${message}`);
      update(id, status, message);
    };
    await runSpreadsheetDrop([fileNamed('e.xlsx')], h.options);
    expect(seen).toEqual(['processing:Reading 1.5 KB...', 'warning:File appears to be empty.']);
  });

  it('does nothing for an empty drop', async () => {
    const h = harness(async () => ({ status: 'success', message: '' }));
    await runSpreadsheetDrop([], h.options);
    expect(h.log).toEqual([]);
  });
});

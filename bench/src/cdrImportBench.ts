// CDR import benchmark. One mode per process so that each peak-memory figure
// (maxRSS of the process) belongs to that mode alone:
//   generate <rows> <file>   write a realistic 14-column operator workbook
//   raw <file>               SheetJS read of the bytes, nothing else
//   import <file>            full import on this thread: read + first sheet + map + validate
//   previous <file>          the previous path: general reader on a worker, rows cloned back, map + validate here
//   worker <file>            the WebAssembly reader on a worker, batches moved back, map + validate here
//   stream <file>            the CDR panel's path: batches streamed from the worker into records as they
//                            arrive, then the store's first computation over the file (validity, times, the list)
import { readFileSync, writeFileSync } from 'node:fs';
import { monitorEventLoopDelay, performance } from 'node:perf_hooks';
import { Worker } from 'node:worker_threads';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { CFB, read, utils, write } from '@e965/xlsx';
import { importCdrFile, importCdrStream } from '../../ui/cdr/cdrImport';
import { filterCdrRecords, freshCdrFilterState } from '../../ui/cdr/cdrFilters';
import { parseExcelInWorker, streamSheetInWorker, type SheetWorker } from '../../ui/records/largeFileReader';
import { EXCEL_READ_OPTIONS, parseExcelFromBuffer, type ParsedSheet, type SheetRow } from '../../ui/records/readSpreadsheet';

const HEADERS = ['Start Time', 'Provider', 'A Party', 'B Party', 'Duration', 'Usage Type', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address'];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'MOC', 'MTC'];
const NETWORK = ['2G', '3G', '4G', '4G'];
const AREAS = ['Dhanmondi', 'Gulshan', 'Mirpur', 'Uttara', 'Motijheel', 'Banani', 'Mohakhali', 'Agrabad', 'Zindabazar', 'Shaheb Bazar'];
const CITIES = ['Dhaka', 'Dhaka', 'Dhaka', 'Chattogram', 'Sylhet', 'Rajshahi'];

function pad(n: number, width = 2): string {
  return String(n).padStart(width, '0');
}

// Deterministic pseudo-random numbers so every run measures the same file.
function generator(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function generateRows(rows: number): unknown[][] {
  const rand = generator(rows);
  const pick = <T>(list: T[]) => list[Math.floor(rand() * list.length)];
  const subscriber = '8801712345678';
  const imei = '356938035643809';
  const imsi = '470010123456789';
  const contacts = Array.from({ length: 400 }, () => `8801${3 + Math.floor(rand() * 7)}${pad(Math.floor(rand() * 1e8), 8)}`);
  const data: unknown[][] = [HEADERS];
  let t = Date.UTC(2024, 0, 1);
  for (let i = 0; i < rows; i++) {
    t += Math.floor(rand() * 120_000);
    const d = new Date(t);
    const when = `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
    const usage = pick(USAGE);
    const lac = 10000 + Math.floor(rand() * 60);
    data.push([
      when,
      'Grameenphone',
      subscriber,
      pick(contacts),
      usage.startsWith('SMS') ? 0 : Math.floor(rand() * 900),
      usage,
      pick(NETWORK),
      470,
      1,
      lac,
      lac * 10 + Math.floor(rand() * 9),
      imei,
      imsi,
      `House ${1 + Math.floor(rand() * 90)}, Road ${1 + Math.floor(rand() * 30)}, ${pick(AREAS)}, ${pick(CITIES)}`,
    ]);
  }
  return data;
}

function generate(rows: number, file: string) {
  const data = generateRows(rows);
  // Native deflate for writing only, so the file is as compact as one saved by
  // a spreadsheet program; the measured reads keep the pure-JS inflate the
  // interface has.
  (CFB as unknown as { utils: { use_zlib(z: unknown): void } }).utils.use_zlib(zlib);
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(data, { dense: true }), 'CDR');
  const bytes = write(book, { type: 'buffer', bookType: 'xlsx', compression: true, bookSST: true }) as Buffer;
  writeFileSync(file, bytes);
  return { rows, bytes: bytes.length };
}

/** A workbook whose sheet honestly unpacks to 2 GB, its sizes in zip64 fields as zip writers put them from 2 GiB on (about 10 MB on disk). */
async function generateBomb(file: string) {
  const { repeatedPart, xlsxFromParts } = await import('../../ui/records/testing/xlsxParts');
  const sheet = repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', 360_000_000, '</sheetData></worksheet>', true);
  const bytes = new Uint8Array(xlsxFromParts('', { extra: [sheet] }));
  writeFileSync(file, bytes);
  return { bytes: bytes.length, unpacked: sheet.declaredSize };
}

function bytesOf(file: string): ArrayBuffer {
  const b = readFileSync(file);
  return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength) as ArrayBuffer;
}

/** CPU time of the whole process (all threads, GC helpers included) since `start`. */
function cpuSince(start: NodeJS.CpuUsage): number {
  const used = process.cpuUsage(start);
  return Math.round((used.user + used.system) / 1000);
}

function peakMB() {
  return Math.round(process.resourceUsage().maxRSS / 1024);
}

function raw(file: string) {
  const bytes = bytesOf(file);
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const book = read(bytes, { ...EXCEL_READ_OPTIONS, type: 'array' });
  const ms = performance.now() - t0;
  return { readMs: Math.round(ms), cpuMs: cpuSince(c0), sheets: book.SheetNames.length, peakMB: peakMB() };
}

async function fullImport(file: string) {
  const bytes = bytesOf(file);
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const sheet = parseExcelFromBuffer(bytes);
  const t1 = performance.now();
  const result = await importCdrFile({ name: path.basename(file) }, sheet, 'Case File 1');
  const t2 = performance.now();
  return {
    readMs: Math.round(t1 - t0),
    mapMs: Math.round(t2 - t1),
    importMs: Math.round(t2 - t0),
    cpuMs: cpuSince(c0),
    records: result.records.length,
    peakMB: peakMB(),
  };
}

/** Longest gap between ticks of a 1 ms timer on this thread: how long it could not answer input. */
function blockMonitor() {
  let last = performance.now();
  let longest = 0;
  let phase = 'read';
  const byPhase: Record<string, number> = {};
  const top: Array<[number, number, string]> = [];
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    if (process.env.BENCH_TOP_GAPS && now - last > 100) top.push([Math.round(last), Math.round(now - last), phase]);
    byPhase[phase] = Math.max(byPhase[phase] ?? 0, Math.round(now - last));
    last = now;
  }, 1);
  const histogram = monitorEventLoopDelay({ resolution: 1 });
  histogram.enable();
  return {
    setPhase(name: string) {
      phase = name;
    },
    stop() {
      clearInterval(timer);
      histogram.disable();
      if (top.length > 0) console.error('gaps over 100 ms [start, length, phase]:', JSON.stringify(top));
      return { longestGapMs: Math.round(longest), eventLoopDelayMaxMs: Math.round(histogram.max / 1e6), longestGapByPhaseMs: byPhase };
    },
  };
}

/** A Node worker thread dressed as the browser Worker that parseExcelInWorker expects. */
function nodeSheetWorker(script: string): SheetWorker {
  const thread = new Worker(script, { resourceLimits: { maxOldGenerationSizeMb: 16_000 } });
  const adapter: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (message, transfer) => thread.postMessage(message, (transfer ?? []) as ArrayBuffer[]),
    terminate: () => void thread.terminate(),
  };
  thread.on('message', (data) => {
    const t = performance.now();
    adapter.onmessage?.({ data } as MessageEvent);
    if (process.env.BENCH_TOP_GAPS && performance.now() - t > 50) console.error('slow message handler', Math.round(t), Math.round(performance.now() - t));
  });
  thread.on('error', (error) => adapter.onerror?.({ error, message: error.message } as ErrorEvent));
  return adapter;
}

/** Mapping and validation alone, on rows made in memory: the interface-thread share of an import. */
async function mapOnly(rows: number) {
  const data = generateRows(rows) as ParsedSheet['fullSheet'];
  const sheet: ParsedSheet = { headers: data[0] as string[], fullSheet: data, records: data.slice(1) };
  const monitor = blockMonitor();
  monitor.setPhase('map');
  const t0 = performance.now();
  const result = await importCdrFile({ name: 'memory.xlsx' }, sheet, 'Case File 1');
  const ms = performance.now() - t0;
  return { mapMs: Math.round(ms), perChunkMs: Math.round((ms / rows) * 10_000), records: result.records.length, ...monitor.stop() };
}

/** The previous interface-side loop: rows arrive 5,000 at a time, each batch asked for. */
function previousWorkerRead(bytes: ArrayBuffer, worker: SheetWorker): Promise<ParsedSheet> {
  return new Promise((resolve, reject) => {
    const fullSheet: SheetRow[] = [];
    worker.onmessage = (event) => {
      const data = event.data as { rows?: SheetRow[]; headers?: string[] };
      if (data.rows) {
        for (const row of data.rows) fullSheet.push(row);
        worker.postMessage({ next: true });
        return;
      }
      worker.terminate();
      if (data.headers) resolve({ headers: data.headers, fullSheet, records: fullSheet.slice(1) });
      else reject(new Error('worker failed'));
    };
    worker.postMessage({ buffer: bytes });
  });
}

async function workerPath(file: string, previous: boolean) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const bytes = bytesOf(file);
  const monitor = blockMonitor();
  const t0 = performance.now();
  const sheet = previous
    ? await previousWorkerRead(bytes, nodeSheetWorker(path.join(here, 'sheetWorkerPreviousNode.mjs')))
    : await parseExcelInWorker(bytes, { createWorker: () => nodeSheetWorker(path.join(here, 'sheetWorkerNode.mjs')) });
  const t1 = performance.now();
  if (process.env.BENCH_TOP_GAPS) console.error('sheet received at', Math.round(t1));
  monitor.setPhase('map');
  const result = await importCdrFile({ name: path.basename(file) }, sheet, 'Case File 1');
  const t2 = performance.now();
  const blocks = monitor.stop();
  return {
    workerReadMs: Math.round(t1 - t0),
    mapMs: Math.round(t2 - t1),
    importMs: Math.round(t2 - t0),
    records: result.records.length,
    ...blocks,
    peakMB: peakMB(),
  };
}

function heldHeapMB(...held: unknown[]): number {
  (globalThis as { gc?: () => void }).gc?.();
  const mb = Math.round(process.memoryUsage().heapUsed / 1_048_576);
  return held.length >= 0 ? mb : 0;
}

/** The CDR panel's streamed path, then the store's first computation over the file. */
async function streamPath(file: string) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const bytes = bytesOf(file);
  const monitor = blockMonitor();
  const elu0 = performance.eventLoopUtilization();
  const t0 = performance.now();
  const stream = streamSheetInWorker(bytes, { createWorker: () => nodeSheetWorker(path.join(here, 'sheetWorkerNode.mjs')) });
  const read = await importCdrStream({ name: path.basename(file) }, stream, 'File 1', {
    readAgain: () => Promise.reject(new Error('read again')),
    sliceMs: 8,
  });
  const t1 = performance.now();
  const elu1 = performance.eventLoopUtilization(elu0);
  monitor.setPhase('store');
  const files = [read.file];
  const list = filterCdrRecords(files, freshCdrFilterState(), () => undefined, 0);
  const t2 = performance.now();
  const blocks = monitor.stop();
  return {
    importMs: Math.round(t1 - t0),
    // The interface thread's own share of the import (busy time, the reader's worker aside).
    importBusyMs: Math.round(elu1.active),
    storeMs: Math.round(t2 - t1),
    totalMs: Math.round(t2 - t0),
    records: read.file.records.length,
    listed: list.length,
    // What the store holds once the import's garbage is gone (run with --expose-gc).
    heapMB: heldHeapMB(files, list),
    ...blocks,
    peakMB: peakMB(),
  };
}

/** The WebAssembly reader alone on this thread, batches counted and dropped. */
async function wasmScan(file: string) {
  const { readWithNativeReader } = await import('../../ui/records/nativeSheetReader');
  const { SheetAssembler } = await import('../../ui/records/sheetCells');
  const bytes = new Uint8Array(bytesOf(file));
  const assemble = process.env.BENCH_ASSEMBLE === '1';
  const assembler = new SheetAssembler(false);
  let rows = 0;
  const t0 = performance.now();
  const range = await readWithNativeReader(bytes, {
    shared: (s) => assembler.setShared(s),
    batch: (batch) => {
      rows += batch.rowIndex.length;
      if (assemble) assembler.addBatch(batch);
    },
  });
  const t1 = performance.now();
  if (assemble) await assembler.finishSheet(range as never);
  return { scanMs: Math.round(t1 - t0), assembleEndMs: Math.round(performance.now() - t1), rows, peakMB: peakMB() };
}

const [mode, a, b] = process.argv.slice(2);
const out =
  mode === 'generate' ? generate(Number(a), b) :
  mode === 'bomb' ? await generateBomb(a) :
  mode === 'raw' ? raw(a) :
  mode === 'import' ? await fullImport(a) :
  mode === 'previous' ? await workerPath(a, true) :
  mode === 'worker' ? await workerPath(a, false) :
  mode === 'stream' ? await streamPath(a) :
  mode === 'map' ? await mapOnly(Number(a)) :
  mode === 'scan' ? await wasmScan(a) :
  (() => { throw new Error(`unknown mode ${mode}`); })();
console.log(JSON.stringify(out));

// One measurement of the IPDR / LAC sheet import or of the same-number
// detection per process, so peak memory belongs to that measurement alone.
// Prints one JSON line. Modes:
//   generate-ipdr <rows> <file> | generate-lac <rows> <file> | generate-sms <rows> <file>
//   ipdr <file> | lac <file> | detect <records>
//   panel-ipdr-atonce | panel-ipdr-stream | panel-sms-atonce | panel-sms-stream <file>: the panel's
//   reading before (the sheet whole from the worker, then the records) and now (records made as the
//   batches arrive), with the longest block of this thread (the page's) and the peak memory
//   panel-lac-page | panel-lac-worker <file>: the LAC panel's streamed reading with every row mapped
//   on this thread (the page) from the reader's cell batches, against the rows after the opening
//   mapped on the reader's worker and only the records made here
import { writeFileSync, readFileSync } from 'node:fs';
import { utils, write } from '@e965/xlsx';
import { parseIpdrRows } from '../../ui/ipdr/ipdrImport';
import { importLacStream, parseLacRows } from '../../ui/location/lacImport';
import { LAC_ROW_MAPPER } from '../../ui/location/lacSheetMapping';
import { parseExcelFromBuffer, type SheetRow } from '../../ui/records/readSpreadsheet';
import { parseExcelInWorker, readRowsInWorker, streamSheetInWorker, type SheetWorker } from '../../ui/records/largeFileReader';
import { ipdrReading } from '../../ui/ipdr/ipdrImport';
import { parseSmsRows, smsReading } from '../../ui/sms/smsImport';
import { importSheetStream } from '../../ui/records/streamedSheet';
import { refuseWrongPanel } from '../../ui/import/sheetKinds';
import { watched } from './benchKit';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

/** A Node worker thread running the interface's spreadsheet worker body (or the LAC panel's). */
function nodeSheetWorker(body = 'sheetWorkerNode.mjs'): SheetWorker {
  const thread = new Worker(path.join(path.dirname(fileURLToPath(import.meta.url)), body), {
    resourceLimits: { maxOldGenerationSizeMb: 16_000 },
  });
  const adapter: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (message, transfer) => thread.postMessage(message, (transfer ?? []) as ArrayBuffer[]),
    terminate: () => void thread.terminate(),
  };
  thread.on('message', (data) => {
    if (process.env.BENCH_TOP_GAPS && data && typeof data === 'object' && 'shared' in data) console.error('shared texts at', Math.round(performance.now()), (data as { shared: { text: string } }).shared.text.length, 'chars');
    adapter.onmessage?.({ data } as MessageEvent);
  });
  thread.on('error', (error) => adapter.onerror?.({ error, message: error.message } as ErrorEvent));
  return adapter;
}
import { detectSameNumberABParty, LAC_SAME_NUMBER_FIELDS, scanSameNumbersSliced } from '../../ui/location/sameNumber';
import { createTimeSlicer } from '../../ui/location/timeSlicer';
import type { LacRecord } from '../../ui/location/lacRecord';

const peakMB = () => Math.round(process.resourceUsage().maxRSS / 1024);
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
// Deterministic pseudo-random numbers, so every run measures the same sheet.
let seed = 12345;
const rand = (n: number) => {
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  return Math.floor((seed / 4294967296) * n);
};
const stamp = (i: number) => `2026-03-${pad(1 + (i % 15))} ${pad(6 + (i % 17))}:${pad(i % 60)}:${pad((i * 7) % 60)}`;
const number = () => `88017${pad(rand(100))}${String(rand(1_000_000)).padStart(6, '0')}`;

function writeBook(file: string, rows: unknown[][]) {
  const wb = utils.book_new();
  // Dense sheets and a shared string table: the keyed form takes many minutes at this size.
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows, { dense: true }), 'Sheet1');
  writeFileSync(file, write(wb, { type: 'buffer', bookType: 'xlsx', compression: true, bookSST: true }));
}

function generateIpdr(n: number, file: string) {
  const rows: unknown[][] = [['IPDR Report'], ['Period: 01-03-2026 to 15-03-2026'],
    ['MSISDN', 'IMSI', 'IMEISV', 'Start Time', 'End Time', 'MS IP', 'MS Port', 'Server IP', 'Server Port', 'Public IP',
      'Public Port', 'Uplink Traffic(Byte)', 'Downlink Traffic(Byte)', 'Category Type', 'Application Type', 'URL', 'ECGI']];
  for (let i = 0; i < n; i++) {
    rows.push(['8801711223344', '470011234567890', '35678910123456001', stamp(i), stamp(i + 1), `10.20.${rand(256)}.${rand(255)}`,
      30000 + rand(30000), `157.240.${rand(256)}.${rand(255)}`, 443, `103.110.${rand(256)}.${rand(255)}`, 1024 + rand(60000),
      rand(900000), i % 10 === 0 ? '1,234,567' : rand(9000000), 'Social Network', 'Facebook', 'www.facebook.com', `470-01-1200-${rand(60000)}`]);
  }
  writeBook(file, rows);
}

function generateSms(n: number, file: string) {
  const rows: unknown[][] = [['SMS Records of 8801711223344'],
    ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Text Format']];
  const services = ['bKash', 'Nagad', 'GP', '16216'];
  for (let i = 0; i < n; i++) {
    const other = i % 5 === 0 ? services[rand(4)] : number();
    rows.push([stamp(i), '8801711223344', other, i % 2 ? 'SMSMO' : 'SMSMT', `Message ${i}: your code is ${rand(1_000_000)}`, i % 3 ? 'UCS2' : 'GSM7']);
  }
  writeBook(file, rows);
}

function generateLac(n: number, file: string) {
  const rows: unknown[][] = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address']];
  for (let i = 0; i < n; i++) {
    rows.push([stamp(i), number(), number(), ['MOC', 'MTC', 'SMSMO', 'SMSMT'][i % 4], rand(300), String(1200 + (i % 7)),
      String(14000 + rand(1000)), `35${String(rand(1e9)).padStart(13, '0')}`, '']);
  }
  writeBook(file, rows);
}

/** LAC records as the import makes them: a pool of numbers so some stand on both sides. */
function lacRecords(n: number): LacRecord[] {
  const pool = Math.max(1000, Math.floor(n / 20));
  const numbers = Array.from({ length: pool }, number);
  const out: LacRecord[] = new Array(n);
  for (let i = 0; i < n; i++) {
    out[i] = {
      id: String(i), sourceFileId: 'f', fileName: 'lac.xlsx', rowIndex: i + 2,
      DATE_TIME: new Date(Date.UTC(2026, 2, 1 + (i % 15), i % 24, i % 60)).toISOString(),
      MSISDN: numbers[rand(pool)], OTHER_PARTY_NUMBER: i % 3 === 0 ? numbers[rand(pool)] : number(),
      USAGE_TYPE: ['MOC', 'MTC', 'SMSMO', 'SMSMT'][i % 4], LAC: '1200', CELL_ID: '14845',
    };
  }
  return out;
}

const [mode, a, b] = process.argv.slice(2);
const t0 = performance.now();
if (mode === 'generate-ipdr') {
  generateIpdr(Number(a), b);
  console.log(JSON.stringify({ ms: Math.round(performance.now() - t0) }));
} else if (mode === 'generate-sms') {
  generateSms(Number(a), b);
  console.log(JSON.stringify({ ms: Math.round(performance.now() - t0) }));
} else if (mode === 'panel-lac-page' || mode === 'panel-lac-worker') {
  const bytes = readFileSync(a);
  const file = new File([bytes], 'lac-dump.xlsx');
  const onWorker = mode === 'panel-lac-worker';
  let mapped = 0;
  let firstItemMs = 0;
  let endMs = 0;
  const w = await watched(async () => {
    // The bytes moved to the worker (the window's worker reads the dropped file itself).
    const moved = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
    const stream = streamSheetInWorker(moved, onWorker ? { createWorker: () => nodeSheetWorker('lacSheetWorkerNode.mjs'), mapper: LAC_ROW_MAPPER } : { createWorker: () => nodeSheetWorker() });
    const s0 = performance.now();
    const result = await importLacStream(file, {
      next: async () => {
        const item = await stream.next();
        if (!firstItemMs) firstItemMs = performance.now() - s0;
        if ('mapped' in item) mapped++;
        if ('end' in item) endMs = performance.now() - s0;
        return item;
      },
      stop: () => stream.stop(),
      ...(stream.say ? { say: stream.say } : {}),
    }, {
      fileId: 'f',
      checkRows: (rows) => refuseWrongPanel('lac', rows),
      readAgain: () => Promise.reject(new Error('read at once')),
    });
    if (result.how !== 'streamed') throw new Error('not streamed');
    return result.records.length;
  });
  console.log(JSON.stringify({
    importMs: Math.round(w.total), cpuMs: Math.round(w.cpu), longestBlockMs: Math.round(w.longestBlock), longestGcMs: Math.round(w.longestGc),
    firstItemMs: Math.round(firstItemMs), readerEndMs: Math.round(endMs), mappedBatches: mapped, records: w.value, peakMB: peakMB(),
  }));
} else if (mode.startsWith('panel-')) {
  const buffer = readFileSync(a);
  const bytes = buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength) as ArrayBuffer;
  const file = { name: 'bench.xlsx' };
  const createWorker = nodeSheetWorker;
  const kind = mode.includes('sms') ? 'sms' : 'ipdr';
  let longestTake = 0;
  const run = async (): Promise<number> => {
    if (mode === 'panel-ipdr-atonce') {
      const sheet = await parseExcelInWorker(bytes, { createWorker });
      refuseWrongPanel('ipdr', sheet.fullSheet);
      return (await parseIpdrRows(sheet.fullSheet, file, sheet.rowNumbers)).records.length;
    }
    if (mode === 'panel-sms-atonce') {
      const rows = await readRowsInWorker(bytes, { createWorker });
      refuseWrongPanel('sms', rows);
      return (await parseSmsRows(rows, file)).records.length;
    }
    // The bytes moved to the worker as the reading before had them (the panel hands the dropped file itself, never copied).
    const stream = streamSheetInWorker(bytes, { createWorker });
    const result = await importSheetStream(stream, {
      file: Object.assign(new Blob([]), file),
      check: (rows) => refuseWrongPanel(kind, rows),
      reading: (rows) => {
        const made = kind === 'sms' ? smsReading(rows, file) : ipdrReading(rows, file);
        // The longest step of record making, apart from the rest of the thread's work.
        return Object.assign(Object.create(made), {
          take: (r: never, n: never) => {
            const s0 = performance.now();
            made.take(r, n);
            const took = performance.now() - s0;
            longestTake = Math.max(longestTake, took);
            if (process.env.BENCH_TOP_GAPS && took > 50) console.error('long take', Math.round(s0), Math.round(took), (r as unknown[]).length);
          },
          get records() { return made.records; },
        });
      },
      atOnce: () => Promise.reject(new Error('read at once')),
      laterRowsNumberedOn: kind === 'sms',
    });
    return result.records.length;
  };
  let gapLast = performance.now();
  const gapTimer = process.env.BENCH_TOP_GAPS
    ? setInterval(() => {
        const now = performance.now();
        if (now - gapLast > 100) console.error('gap', Math.round(gapLast), Math.round(now - gapLast));
        gapLast = now;
      }, 1)
    : null;
  const w = await watched(run);
  if (gapTimer) clearInterval(gapTimer);
  console.log(JSON.stringify({
    importMs: Math.round(w.total), cpuMs: Math.round(w.cpu), longestBlockMs: Math.round(w.longestBlock), longestGcMs: Math.round(w.longestGc),
    longestTakeMs: Math.round(longestTake), records: w.value, peakMB: peakMB(),
  }));
} else if (mode === 'generate-lac') {
  generateLac(Number(a), b);
  console.log(JSON.stringify({ ms: Math.round(performance.now() - t0) }));
} else if (mode === 'ipdr' || mode === 'lac' || mode === 'ipdr-new' || mode === 'lac-new') {
  const buffer = readFileSync(a);
  const bytes = buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength) as ArrayBuffer;
  const c0 = process.cpuUsage();
  // The previous reading (the general reader on this thread) or the WebAssembly reader on a worker as the panels use it.
  let rows: SheetRow[];
  if (mode === 'ipdr') rows = parseExcelFromBuffer(bytes).fullSheet;
  else if (mode === 'lac') rows = parseExcelFromBuffer(bytes).fullSheet;
  else if (mode === 'ipdr-new') rows = (await parseExcelInWorker(bytes, { createWorker: nodeSheetWorker })).fullSheet;
  else rows = await readRowsInWorker(bytes, { createWorker: nodeSheetWorker });
  const t1 = performance.now();
  const file = { name: 'bench.xlsx' };
  const { records } = mode.startsWith('ipdr') ? await parseIpdrRows(rows, file) : await parseLacRows(rows, file);
  const t2 = performance.now();
  const cpu = process.cpuUsage(c0);
  console.log(JSON.stringify({
    readMs: Math.round(t1 - t0), mapMs: Math.round(t2 - t1), importMs: Math.round(t2 - t0),
    cpuMs: Math.round((cpu.user + cpu.system) / 1000), records: records.length, peakMB: peakMB(),
  }));
} else if (mode === 'detect') {
  const records = lacRecords(Number(a));
  const options = { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''] as const, dateFrom: '2026-03-01', dateTo: '2026-03-15' };
  const runs: number[] = [];
  const sliced: number[] = [];
  let longestSlice = 0;
  let entries = 0;
  for (let r = 0; r < 3; r++) {
    const s = performance.now();
    entries = detectSameNumberABParty(records, options).length;
    runs.push(performance.now() - s);
    // As the view runs a large scan: slices of 12 ms, a zero-delay timer between them.
    const slicer = createTimeSlicer();
    const s2 = performance.now();
    await scanSameNumbersSliced(records, options, slicer, () => {});
    sliced.push(performance.now() - s2);
    longestSlice = Math.max(longestSlice, slicer.finish());
  }
  runs.sort((x, y) => x - y);
  sliced.sort((x, y) => x - y);
  console.log(JSON.stringify({ detectMs: Math.round(runs[1]), slicedMs: Math.round(sliced[1]), longestSliceMs: Math.round(longestSlice), entries, peakMB: peakMB() }));
} else {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}

// Runs each measurement of the sheet import benchmark in a process of its own and prints the figures.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, 'out');
const script = path.join(out, 'sheet-import-build/sheetImportBench.mjs');
const browserScript = path.join(out, 'cdr-import-build/cdrImportBrowser.mjs');
const uiDist = path.join(out, 'cdr-ui-dist');
const rows = Number(process.env.ROWS ?? 500_000);
mkdirSync(out, { recursive: true });

function run(...args) {
  const text = execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', script, ...args], {
    encoding: 'utf8',
    maxBuffer: 1 << 20,
  });
  return JSON.parse(text.trim().split('\n').pop());
}

// The native build of the same reader core, for the floor figure.
const scanTool = path.join(here, '..', process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src/sheet_reader/sheet_scan');
const nativeScan = (file) => (existsSync(scanTool) ? JSON.parse(execFileSync(scanTool, [file], { encoding: 'utf8' }).trim()) : null);
// SHEET_BENCH_ONLY=panels: only the IPDR and SMS panels' readings; lac-panel: only the LAC panel's.
const only = process.env.SHEET_BENCH_ONLY ?? '';

const label = rows >= 1_000_000 ? `${rows / 1_000_000}M` : `${rows / 1000}k`;
console.log(`Sheet import benchmark: Node ${process.version}, ${os.cpus().length} CPUs, load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
// DETECT_ONLY=1: only the same-number figures.
for (const kind of process.env.DETECT_ONLY || only === 'panels' || only === 'lac-panel' ? [] : ['ipdr', 'lac']) {
  const file = path.join(out, `${kind}-${label}.xlsx`);
  if (!existsSync(file)) run(`generate-${kind}`, String(rows), file);
  const mb = (statSync(file).size / 1_048_576).toFixed(1);
  for (const [label, mode] of [['general reader, one thread', kind], ['WebAssembly reader, worker', `${kind}-new`]]) {
    const r = run(mode, file);
    console.log(`${kind.toUpperCase().padEnd(5)} ${rows.toLocaleString('en-US')} rows, ${mb} MB .xlsx, ${label.padEnd(27)}: import ${r.importMs} ms (sheet read ${r.readMs} ms + records ${r.mapMs} ms; CPU ${r.cpuMs} ms), ${r.records.toLocaleString('en-US')} records, peak RSS ${r.peakMB} MB`);
  }
}
// The IPDR and SMS panels: the sheet whole from the worker then its records (before), against the
// records made as the batches arrive (now); the longest block is this thread's, the page's in the window.
for (const kind of process.env.DETECT_ONLY || only === 'lac-panel' ? [] : ['ipdr', 'sms']) {
  const file = path.join(out, `${kind}-${label}.xlsx`);
  if (!existsSync(file)) run(`generate-${kind}`, String(rows), file);
  const mb = (statSync(file).size / 1_048_576).toFixed(1);
  const scan = nativeScan(file);
  const before = run(`panel-${kind}-atonce`, file);
  const now = run(`panel-${kind}-stream`, file);
  const name = kind.toUpperCase().padEnd(4);
  console.log(`${name} panel, ${rows.toLocaleString('en-US')} rows, ${mb} MB .xlsx, native reader ${scan ? `${scan.scanMs} ms` : 'not built'}`);
  for (const [how, r] of [['before: whole sheet, then records', before], ['now: records as batches arrive', now]]) {
    console.log(`  ${how.padEnd(34)} ${r.importMs} ms${scan ? ` (${(r.importMs / scan.scanMs).toFixed(1)}x native)` : ''}, longest block ${r.longestBlockMs} ms (collector ${r.longestGcMs} ms), peak RSS ${r.peakMB} MB, ${r.records.toLocaleString('en-US')} records`);
  }
  // The file dropped on the panel in headless Chromium (the interface of this tree); a file past the
  // panel's size limit (IPDR 100 MB, SMS 50 MB) is cut to the rows that fit.
  if (existsSync('/usr/bin/chromium') && existsSync(uiDist) && existsSync(browserScript)) {
    const limit = (kind === 'ipdr' ? 100 : 50) * 1_048_576;
    const windowRows = statSync(file).size <= limit ? rows : Math.floor((rows * limit * 0.9) / statSync(file).size / 10_000) * 10_000;
    const windowFile = windowRows === rows ? file : path.join(out, `${kind}-${windowRows / 1000}k.xlsx`);
    if (!existsSync(windowFile)) run(`generate-${kind}`, String(windowRows), windowFile);
    const windowScan = windowFile === file ? scan : nativeScan(windowFile);
    const text = execFileSync(process.execPath, [browserScript, windowFile, String(windowRows), uiDist, kind], { encoding: 'utf8' });
    const b = JSON.parse(text.trim().split('\n').pop());
    const what = `now, Chromium, ${windowRows.toLocaleString('en-US')} rows`;
    console.log(`  ${what.padEnd(34)} ${b.importMs} ms drop to "added"${windowScan ? ` (${(b.importMs / windowScan.scanMs).toFixed(1)}x native ${windowScan.scanMs} ms)` : ''}, longest main-thread task ${b.longestTaskMs} ms (${b.longTasks} over 50 ms; 4 ms timer gap ${b.longestGapMs} ms), peak RSS of the browser ${b.peakMB} MB (page ${b.pagePeakMB} MB)`);
  }
}
// The LAC panel on the window benchmark's tower dump: every row mapped on this thread (the page) from the
// reader's cell batches, against the rows after the opening mapped on the reader's worker.
if (!process.env.DETECT_ONLY && (only === '' || only === 'lac-panel')) {
  const file = path.join(out, 'lac-dump-600k.xlsx');
  const generator = path.join(out, 'cdr-import-build', 'lacDumpBench.mjs');
  if (!existsSync(file)) execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', generator, 'generate', '600000', file, '150000', '4', '2'], { stdio: 'inherit' });
  const scan = nativeScan(file);
  console.log(`LAC  panel, 600,000-row tower dump, ${(statSync(file).size / 1_048_576).toFixed(1)} MB .xlsx, native reader ${scan ? `${scan.scanMs} ms` : 'not built'}`);
  for (const [how, mode] of [['rows mapped on the page', 'panel-lac-page'], ['rows mapped on the worker', 'panel-lac-worker']]) {
    const r = run(mode, file);
    console.log(`  ${how.padEnd(34)} ${r.importMs} ms${scan ? ` (${(r.importMs / scan.scanMs).toFixed(1)}x native)` : ''}, longest block ${r.longestBlockMs} ms (collector ${r.longestGcMs} ms), CPU ${r.cpuMs} ms, peak RSS ${r.peakMB} MB, ${r.records.toLocaleString('en-US')} records`);
  }
}
if (only === 'panels' || only === 'lac-panel') process.exit(0);
const small = run('detect', '100000');
const large = run('detect', '1000000');
for (const [n, r] of [['100,000', small], ['1,000,000', large]]) {
  console.log(`same-number detection over ${n} LAC records: ${r.detectMs} ms at once, ${r.slicedMs} ms in slices (longest slice ${r.longestSliceMs} ms; ${r.entries} entries), peak RSS ${r.peakMB} MB`);
}
console.log(`ratio 1M / 100k: ${(large.detectMs / small.detectMs).toFixed(2)} at once, ${(large.slicedMs / small.slicedMs).toFixed(2)} in slices (10 is linear; goal: 1,000,000 within 2,000 ms)`);

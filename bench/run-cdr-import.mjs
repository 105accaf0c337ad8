// Runs each measurement of the CDR import benchmark in a process of its own
// and prints the figures (medians when RUNS > 1).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, 'out');
const script = path.join(out, 'cdr-import-build/cdrImportBench.mjs');
const browserScript = path.join(out, 'cdr-import-build/cdrImportBrowser.mjs');
const uiDist = path.join(out, 'cdr-ui-dist');
// The browser run holds every record in one page; past this size it measures the page's memory, not the import.
const browserMaxRows = Number(process.env.BROWSER_MAX_ROWS ?? 1_000_000);
const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
const rowsList = sizes.length > 0 ? sizes : [200_000, 1_000_000];
const runs = Math.max(1, Number(process.env.RUNS ?? 3));
mkdirSync(out, { recursive: true });

function run(...args) {
  const text = execFileSync(process.execPath, ['--expose-gc', '--max-old-space-size=16000', '--no-deprecation', script, ...args], {
    encoding: 'utf8',
    maxBuffer: 1 << 20,
  });
  return JSON.parse(text.trim().split('\n').pop());
}

// The native build of the same reader core (build/src/sheet_reader/sheet_scan).
const scanTool = path.join(here, '..', process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src/sheet_reader/sheet_scan');
function nativeFloor(file) {
  if (!existsSync(scanTool)) return null;
  const results = Array.from({ length: runs }, () => JSON.parse(execFileSync(scanTool, [file], { encoding: 'utf8' }).trim()));
  return { ...results[0], scanMs: median(results.map((r) => r.scanMs)) };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function measure(mode, file) {
  const results = Array.from({ length: runs }, () => run(mode, file));
  const keys = Object.keys(results[0]).filter((k) => typeof results[0][k] === 'number');
  return Object.fromEntries(keys.map((k) => [k, median(results.map((r) => r[k]))]));
}

console.log(`CDR import benchmark: Node ${process.version}, ${os.cpus().length} CPUs, load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}, ${runs} run(s) each, medians`);
for (const rows of rowsList) {
  const label = rows >= 1_000_000 ? `${rows / 1_000_000}M` : `${rows / 1000}k`;
  const file = path.join(out, `cdr-${label}.xlsx`);
  if (!existsSync(file)) run('generate', String(rows), file);
  const mb = (statSync(file).size / 1_048_576).toFixed(1);
  const raw = measure('raw', file);
  const full = measure('import', file);
  const previous = measure('previous', file);
  const worker = measure('worker', file);
  const stream = measure('stream', file);
  const floor = nativeFloor(file);
  console.log(`\n${rows.toLocaleString('en-US')} rows, 14 columns, ${mb} MB .xlsx`);
  console.log(`  SheetJS raw read (read() only)          ${raw.readMs} ms (CPU ${raw.cpuMs} ms)   peak RSS ${raw.peakMB} MB`);
  console.log(`  SheetJS import, one thread              ${full.importMs} ms (first sheet ${full.readMs} ms + map/validate ${full.mapMs} ms)   peak RSS ${full.peakMB} MB`);
  console.log(`  previous path (SheetJS on a worker)     ${previous.importMs} ms (worker ${previous.workerReadMs} ms + map/validate ${previous.mapMs} ms)   peak RSS ${previous.peakMB} MB   longest main-thread block ${previous.longestGapMs} ms`);
  console.log(`  new path (WebAssembly reader, worker)   ${worker.importMs} ms (rows in ${worker.workerReadMs} ms + map/validate ${worker.mapMs} ms)   peak RSS ${worker.peakMB} MB   longest main-thread block ${worker.longestGapMs} ms (event-loop delay max ${worker.eventLoopDelayMaxMs} ms)`);
  console.log(`  CDR panel's path (batches into records as they arrive) ${stream.importMs} ms (interface thread busy ${stream.importBusyMs} ms), then the store's first list ${stream.storeMs} ms   heap held ${stream.heapMB} MB   peak RSS ${stream.peakMB} MB   longest main-thread block ${stream.longestGapMs} ms`);
  if (floor) {
    console.log(`  native scan, same file (floor)          ${floor.scanMs} ms (${floor.rows.toLocaleString('en-US')} rows, ${Math.round(floor.inflatedBytes / 1_048_576)} MB of XML)`);
    console.log(`  new path / floor ${(worker.importMs / floor.scanMs).toFixed(2)}x; new path speed-up over previous ${(previous.importMs / worker.importMs).toFixed(2)}x`);
  }
  console.log(`  records                                 ${worker.records.toLocaleString('en-US')} (previous path ${previous.records.toLocaleString('en-US')})`);
  if (rows <= browserMaxRows && existsSync('/usr/bin/chromium') && existsSync(uiDist)) {
    const text = execFileSync(process.execPath, [browserScript, file, String(rows), uiDist], { encoding: 'utf8' });
    const b = JSON.parse(text.trim().split('\n').pop());
    console.log(`  Chromium, CDR panel, new path           ${b.importMs} ms drop to "records added"; peak RSS of the browser ${b.peakMB} MB (largest process ${b.pagePeakMB} MB); longest main-thread task ${b.longestTaskMs} ms (${b.longTasks} tasks over 50 ms; 4 ms timer gap ${b.longestGapMs} ms)`);
    console.log(`    window path / SheetJS raw read ${(b.importMs / raw.readMs).toFixed(2)}${floor ? `; window path / native scan ${(b.importMs / floor.scanMs).toFixed(2)}x` : ''}`);
    console.log(`    longest task by step               ${Object.entries(b.longestTaskByStepMs).map(([k, v]) => `${k}: ${v} ms`).join('; ')}`);
  }
}

// The 2 GB bomb: a sheet that honestly unpacks to 2 GB (zip64 sizes), refused by the panel.
const bombFile = path.join(out, 'cdr-bomb-2gb.xlsx');
if (!existsSync(bombFile)) run('bomb', bombFile);
if (existsSync('/usr/bin/chromium') && existsSync(uiDist) && !process.env.NO_BOMB) {
  const text = execFileSync(process.execPath, [browserScript, bombFile, '0', uiDist], { encoding: 'utf8' });
  const b = JSON.parse(text.trim().split('\n').pop());
  console.log(`\n2 GB sheet (zip64 sizes), ${(statSync(bombFile).size / 1_048_576).toFixed(1)} MB .xlsx`);
  console.log(`  Chromium, CDR panel                     refused in ${b.importMs} ms; peak RSS of the browser ${b.peakMB} MB (largest process ${b.pagePeakMB} MB); longest main-thread task ${b.longestTaskMs} ms`);
}

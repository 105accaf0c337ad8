// CDR import figures in the desktop window (run by bench/cdr-import-window,
// never by the test suite): each workbook is dropped on the CDR panel
// (windowDropBench.ts), timed from the drop to "<n> records added." with the
// longest block of the page's thread meanwhile; beside it, in the same run,
// SheetJS's raw read of the same file under Node and the native scan. The
// watch goes on to the data grid the drop opens, sorted (its first sort runs
// after the final line), with the longest block from the last batch to it.
// IMPORT_BENCH_SHEETJS=0 leaves SheetJS's read out (it takes minutes and
// gigabytes at a million rows). IMPORT_BENCH_FIRST=<rows> drops a workbook of
// that many rows first, unmeasured: the measured file then joins a store of
// two files, both under analysis, the grid staying on the first one's tab.
// IMPORT_BENCH_VIEWS="summary towerActivity ..." then opens each CDR view in
// turn, from the click to the view shown with nothing in it working, with the
// longest block meanwhile (a first opening: each view once, in that order).
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { TOP, XLSX_TYPE } from '../../e2e/dropFiles';
import type { DesktopSession } from '../../e2e/desktop';
import { dropFileInWindow, loadAverage, openViewsInWindow, type ViewOpening } from './windowDropBench';

const OUT = join(TOP, 'bench', 'out');
const ROWS = (process.env.IMPORT_BENCH_ROWS ?? '200000 1000000').split(/\s+/).filter(Boolean).map(Number);
const BENCH = join(OUT, 'cdr-import-build', 'cdrImportBench.mjs');
// The grid with its rows, no sort under way.
const SORTED_GRID = 'main[data-content-view="data"] .cdr-grid-panel:not(:has([data-testid=cdr-grid-sorting])) .cdr-grid tbody tr';
// After a first file: the grid with no placement, list or sort under way (the
// grid of the first file's tab stands there already while the store takes in
// the second).
const SETTLED_GRID = 'main[data-content-view="data"] .cdr-grid-panel:not(:has(.cdr-grid-placing)) .cdr-grid tbody tr';
const WITH_SHEETJS = process.env.IMPORT_BENCH_SHEETJS !== '0';
const VIEWS = (process.env.IMPORT_BENCH_VIEWS ?? '').split(/\s+/).filter(Boolean);
const FIRST = Number(process.env.IMPORT_BENCH_FIRST ?? 0);
const SCAN = join(TOP, process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src', 'sheet_reader', 'sheet_scan');

const node = (...args: string[]) =>
  JSON.parse(execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', BENCH, ...args], { encoding: 'utf8', maxBuffer: 1 << 20 }).trim().split('\n').pop()!);

const labelOf = (rows: number) => (rows >= 1_000_000 ? `${rows / 1_000_000}M` : `${rows / 1000}k`);

function workbook(rows: number): string {
  const file = join(OUT, `cdr-${labelOf(rows)}.xlsx`);
  if (!existsSync(file)) node('generate', String(rows), file);
  return file;
}

it('CDR import in the window beside SheetJS and the native scan', async () => {
  const first = FIRST > 0 ? { path: workbook(FIRST), name: `first-cdr-${labelOf(FIRST)}.xlsx` } : undefined;
  for (const rows of ROWS) {
    const label = labelOf(rows);
    const file = workbook(rows);
    let views: ViewOpening[] = [];
    let viewsLoad = '';
    const then = VIEWS.length > 0 ? async (app: DesktopSession) => {
      viewsLoad = loadAverage();
      views = await openViewsInWindow(app, 'data', VIEWS, (v) => {
        console.log(`  ${v.id}: ${v.held ? `not settled in 120 s (${v.held})` : `${(v.ms / 1000).toFixed(2)} s`}, longest block ${v.longest.toFixed(0)} ms`);
        if (process.env.IMPORT_BENCH_TRACE) for (const [at, what] of v.trace) if (!/^block [2-4]\d ms$/.test(what)) console.log(`  ${v.id} ${String(at).padStart(7)} ms  ${what}`);
      });
    } : undefined;
    const w = await dropFileInWindow({ section: 'cdr', panel: 'cdr', path: file, name: `cdr-${label}.xlsx`, type: XLSX_TYPE, timeoutMs: 600_000, shown: first ? SETTLED_GRID : SORTED_GRID, first, then });
    const raw = WITH_SHEETJS ? node('raw', file) : null;
    const scan = existsSync(SCAN) ? JSON.parse(execFileSync(SCAN, [file], { encoding: 'utf8' }).trim()) : null;
    console.log(
      (first ? `after a first file of ${FIRST.toLocaleString('en-US')} rows, ` : '') +
        `${rows.toLocaleString('en-US')} rows (${(statSync(file).size / 1_048_576).toFixed(1)} MB), load ${w.load}: window ${(w.ms / 1000).toFixed(2)} s to "${w.text.trim()}", ` +
        `sorted grid shown at ${((w.shownMs ?? NaN) / 1000).toFixed(2)} s, longest block ${w.longest.toFixed(0)} ms (from the last batch to the sorted grid ${(w.longestTail ?? NaN).toFixed(0)} ms), ` +
        `web process peak ${w.peakMB.toFixed(0)} MB (${w.residentBeforeMB.toFixed(0)} MB before the drop)` +
        (raw ? `; SheetJS raw read ${(raw.readMs / 1000).toFixed(2)} s (window / SheetJS ${(w.ms / raw.readMs).toFixed(2)})` : '') +
        (scan ? `; native scan ${(scan.scanMs / 1000).toFixed(2)} s (window / native ${(w.ms / scan.scanMs).toFixed(1)}x)` : ''),
    );
    if (views.length > 0) {
      console.log(`  first openings (load ${viewsLoad}): ` + views.map((v) => `${v.id} ${v.held ? 'not settled' : `${(v.ms / 1000).toFixed(2)} s`}, longest block ${v.longest.toFixed(0)} ms`).join('; '));
    }
  }
});

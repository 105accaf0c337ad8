// LAC/cell import figures in the desktop window (run by
// bench/lac-import-window, never by the test suite): a tower dump of one busy
// area (LAC_BENCH_ROWS rows, default 600,000: 150,000 numbers on 4 cells over
// 2 hours) dropped on the LAC panel, timed from the drop to "<n> records
// added." and on to the data grid it opens, with the longest block of the
// page (and the longest from the last batch to the grid) and the web
// process's peak memory; in the same run the native scan of the same file, as a ratio.
// LAC_BENCH_VIEWS="lacSameTimeSameTower lacCallSmsLink ..." then opens each
// LAC view once, to the view shown with nothing in it working, with the
// longest block meanwhile.
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { TOP, XLSX_TYPE } from '../../e2e/dropFiles';
import type { DesktopSession } from '../../e2e/desktop';
import { dropFileInWindow, loadAverage, openViewsInWindow } from '../../records/testing/windowDropBench';

const OUT = join(TOP, 'bench', 'out');
const ROWS = Number(process.env.LAC_BENCH_ROWS ?? 600_000);
const GENERATOR = join(OUT, 'cdr-import-build', 'lacDumpBench.mjs');
const VIEWS = (process.env.LAC_BENCH_VIEWS ?? '').split(/\s+/).filter(Boolean);
const SCAN = join(TOP, process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src', 'sheet_reader', 'sheet_scan');

it('LAC/cell import of a tower dump in the window beside the native scan', async () => {
  const name = `lac-dump-${ROWS / 1000}k.xlsx`;
  const file = join(OUT, name);
  if (!existsSync(file)) {
    execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', GENERATOR, 'generate', String(ROWS), file, '150000', '4', '2'], { stdio: 'inherit' });
  }
  // The drop opens the LAC data grid: the watch goes on until it shows the dump's records.
  const then = VIEWS.length > 0 ? async (app: DesktopSession) => {
    console.log(`  first openings (load ${loadAverage()}):`);
    await openViewsInWindow(app, 'lacAnalysis', VIEWS, (v) =>
      console.log(`  ${v.id}: ${v.held ? `not settled in 120 s (${v.held})` : `${(v.ms / 1000).toFixed(2)} s`}, longest block ${v.longest.toFixed(0)} ms`));
  } : undefined;
  const w = await dropFileInWindow({ section: 'lac', panel: 'lac', path: file, name, type: XLSX_TYPE, timeoutMs: 600_000, shown: '[data-testid=lac-grid]', then });
  const scan = existsSync(SCAN) ? JSON.parse(execFileSync(SCAN, [file], { encoding: 'utf8' }).trim()) : null;
  console.log(
    `${ROWS.toLocaleString('en-US')} rows (${(statSync(file).size / 1_048_576).toFixed(1)} MB), load ${w.load}: window ${(w.ms / 1000).toFixed(2)} s to "${w.text.trim()}", ` +
      `grid shown at ${((w.shownMs ?? NaN) / 1000).toFixed(2)} s, longest block ${w.longest.toFixed(0)} ms ` +
      `(${(w.longestTail ?? NaN).toFixed(0)} ms from the last batch to the grid), web process peak ${w.peakMB.toFixed(0)} MB (${w.residentBeforeMB.toFixed(0)} MB before the drop, its peak till then ${w.peakBeforeMB.toFixed(0)} MB)` +
      (scan ? `; native scan ${(scan.scanMs / 1000).toFixed(2)} s (window / native ${(w.ms / scan.scanMs).toFixed(1)}x)` : ''),
  );
});

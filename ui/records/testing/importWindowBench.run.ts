// CDR import figures in the desktop window (run by bench/cdr-import-window,
// never by the test suite): each workbook is dropped on the CDR panel
// (windowDropBench.ts), timed from the drop to "<n> records added." with the
// longest block of the page's thread meanwhile; beside it, in the same run,
// SheetJS's raw read of the same file under Node and the native scan. The
// watch goes on to the data grid the drop opens, sorted (its first sort runs
// after the final line), with the longest block from the last batch to it.
// IMPORT_BENCH_SHEETJS=0 leaves SheetJS's read out (it takes minutes and
// gigabytes at a million rows).
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { TOP, XLSX_TYPE } from '../../e2e/dropFiles';
import { dropFileInWindow } from './windowDropBench';

const OUT = join(TOP, 'bench', 'out');
const ROWS = (process.env.IMPORT_BENCH_ROWS ?? '200000 1000000').split(/\s+/).filter(Boolean).map(Number);
const BENCH = join(OUT, 'cdr-import-build', 'cdrImportBench.mjs');
// The grid with its rows, no sort under way.
const SORTED_GRID = 'main[data-content-view="data"] .cdr-grid-panel:not(:has([data-testid=cdr-grid-sorting])) .cdr-grid tbody tr';
const WITH_SHEETJS = process.env.IMPORT_BENCH_SHEETJS !== '0';
const SCAN = join(TOP, process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src', 'sheet_reader', 'sheet_scan');

const node = (...args: string[]) =>
  JSON.parse(execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', BENCH, ...args], { encoding: 'utf8', maxBuffer: 1 << 20 }).trim().split('\n').pop()!);

it('CDR import in the window beside SheetJS and the native scan', async () => {
  for (const rows of ROWS) {
    const label = rows >= 1_000_000 ? `${rows / 1_000_000}M` : `${rows / 1000}k`;
    const file = join(OUT, `cdr-${label}.xlsx`);
    if (!existsSync(file)) node('generate', String(rows), file);
    const w = await dropFileInWindow({ section: 'cdr', panel: 'cdr', path: file, name: `cdr-${label}.xlsx`, type: XLSX_TYPE, timeoutMs: 600_000, shown: SORTED_GRID });
    const raw = WITH_SHEETJS ? node('raw', file) : null;
    const scan = existsSync(SCAN) ? JSON.parse(execFileSync(SCAN, [file], { encoding: 'utf8' }).trim()) : null;
    console.log(
      `${rows.toLocaleString('en-US')} rows (${(statSync(file).size / 1_048_576).toFixed(1)} MB), load ${w.load}: window ${(w.ms / 1000).toFixed(2)} s to "${w.text.trim()}", ` +
        `sorted grid shown at ${((w.shownMs ?? NaN) / 1000).toFixed(2)} s, longest block ${w.longest.toFixed(0)} ms (from the last batch to the sorted grid ${(w.longestTail ?? NaN).toFixed(0)} ms), ` +
        `web process peak ${w.peakMB.toFixed(0)} MB (${w.residentBeforeMB.toFixed(0)} MB before the drop)` +
        (raw ? `; SheetJS raw read ${(raw.readMs / 1000).toFixed(2)} s (window / SheetJS ${(w.ms / raw.readMs).toFixed(2)})` : '') +
        (scan ? `; native scan ${(scan.scanMs / 1000).toFixed(2)} s (window / native ${(w.ms / scan.scanMs).toFixed(1)}x)` : ''),
    );
  }
});

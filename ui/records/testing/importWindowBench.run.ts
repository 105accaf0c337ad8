// CDR import figures in the desktop window (run by bench/cdr-import-window,
// never by the test suite): each workbook is made a File in the page first,
// then dropped on the CDR panel, timed from the drop to "<n> records
// added." with the longest block of the page's thread meanwhile (the
// longest late tick of a 10 ms timer); beside it, in the same run, SheetJS's
// raw read of the same file under Node and the native scan.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, it } from 'vitest';
import { startDesktop, type DesktopSession } from '../../e2e/desktop';
import { TOP, XLSX_TYPE, zoneOf } from '../../e2e/dropFiles';

const OUT = join(TOP, 'bench', 'out');
const ROWS = (process.env.IMPORT_BENCH_ROWS ?? '200000 1000000').split(/\s+/).filter(Boolean).map(Number);
const BENCH = join(OUT, 'cdr-import-build', 'cdrImportBench.mjs');
const SCAN = join(TOP, process.env.KESTRIUM_BUILD_DIR ?? 'build', 'src', 'sheet_reader', 'sheet_scan');

let app: DesktopSession | null = null;
afterAll(async () => {
  await app?.close().catch(() => {});
});

const node = (...args: string[]) =>
  JSON.parse(execFileSync(process.execPath, ['--max-old-space-size=16000', '--no-deprecation', BENCH, ...args], { encoding: 'utf8', maxBuffer: 1 << 20 }).trim().split('\n').pop()!);

// Drops the File made ahead and resolves with the time to the panel's success line and the longest block.
const DROP = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const zone = document.querySelector(arguments[1]);
  const dt = new DataTransfer();
  dt.items.add(window.__benchFile);
  let longest = 0, tick = performance.now();
  // IMPORT_BENCH_TRACE: every progress text and every block over 50 ms, at its time since the drop.
  const trace = [];
  const watch = setInterval(() => {
    const now = performance.now();
    if (now - tick - 10 > 50) trace.push([Math.round(tick - t0), 'block ' + Math.round(now - tick - 10) + ' ms']);
    longest = Math.max(longest, now - tick - 10); tick = now;
  }, 10);
  let lastText = '';
  const seen = new MutationObserver(() => {
    const el = document.querySelector('[data-upload-panel=cdr] .upload-progress-item .upload-message');
    const text = el ? el.textContent.trim() : '';
    if (text && text !== lastText) { lastText = text; trace.push([Math.round(performance.now() - t0), text]); }
  });
  seen.observe(document, { subtree: true, childList: true, characterData: true });
  const t0 = performance.now();
  for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));
  const poll = () => {
    const line = document.querySelector('[data-upload-panel=cdr] .upload-progress-item[data-status]');
    const status = line && line.getAttribute('data-status');
    if (status === 'success' || status === 'error') {
      clearInterval(watch);
      seen.disconnect();
      done({ ms: performance.now() - t0, longest, status, text: line.textContent, trace });
    } else if (performance.now() - t0 > arguments[0]) { clearInterval(watch); done({ ms: NaN, longest, status, text: 'timed out' }); }
    else setTimeout(poll, 20);
  };
  poll();`;

it('CDR import in the window beside SheetJS and the native scan', async () => {
  const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  for (const rows of ROWS) {
    const label = rows >= 1_000_000 ? `${rows / 1_000_000}M` : `${rows / 1000}k`;
    const file = join(OUT, `cdr-${label}.xlsx`);
    if (!existsSync(file)) node('generate', String(rows), file);
    app = await startDesktop();
    await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
    await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__old = true; location.reload();`, []);
    await new Promise((r) => setTimeout(r, 500));
    await app.waitFor('!window.__old && document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor(`document.querySelector(${JSON.stringify(zoneOf('cdr'))})`, 30_000);
    // Sent in pieces of 3 MB: one text of the whole file and its decoding held the page's memory
    // at 1.5 GB for a 61 MB workbook before the drop, and the peak measured that too.
    const whole = readFileSync(file);
    await app.exec('window.__benchPieces = [];', []);
    for (let at = 0; at < whole.length; at += 3 << 20) {
      await app.exec(
        `const text = atob(arguments[0]); const piece = new Uint8Array(text.length);
         for (let i = 0; i < text.length; i++) piece[i] = text.charCodeAt(i);
         window.__benchPieces.push(piece);`,
        [whole.subarray(at, Math.min(whole.length, at + (3 << 20))).toString('base64')],
      );
    }
    await app.exec(
      `window.__benchFile = new File(window.__benchPieces, arguments[0], { type: arguments[1] }); window.__benchPieces = null;`,
      [`cdr-${label}.xlsx`, XLSX_TYPE],
    );
    // The tower database loads after start; the drop waits for a quiet page.
    await new Promise((r) => setTimeout(r, 3000));
    const before = load();
    const residentMB = () =>
      Math.max(0, ...app!.webProcessIds().map((pid) => {
        try {
          return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
        } catch {
          return 0;
        }
      }));
    const residentBefore = residentMB();
    // IMPORT_BENCH_TRACE: the web process's resident memory every second from the drop (where the peak falls).
    const rss: string[] = [];
    const dropped = performance.now();
    const sampler = process.env.IMPORT_BENCH_TRACE
      ? setInterval(() => {
          rss.push(`${((performance.now() - dropped) / 1000).toFixed(0)} s ${residentMB().toFixed(0)} MB`);
        }, 1000)
      : null;
    await app.exec(DROP, [600_000, zoneOf('cdr')]);
    await app.waitFor('window.__benchResult !== null', 660_000);
    if (sampler) clearInterval(sampler);
    if (rss.length > 0) console.log(`  resident: ${rss.join(', ')}`);
    const w = await app.exec<{ ms: number; longest: number; status: string; text: string; trace: [number, string][] }>('return window.__benchResult;');
    // The web process's peak resident memory (the page and its workers) over its life.
    const peakMB = Math.max(0, ...app.webProcessIds().map((pid) => {
      try {
        return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
      } catch {
        return 0;
      }
    }));
    if (process.env.IMPORT_BENCH_TRACE) for (const [at, what] of w.trace) console.log(`  ${String(at).padStart(7)} ms  ${what}`);
    await app.close();
    app = null;
    const raw = node('raw', file);
    const scan = existsSync(SCAN) ? JSON.parse(execFileSync(SCAN, [file], { encoding: 'utf8' }).trim()) : null;
    console.log(
      `${rows.toLocaleString('en-US')} rows (${(statSync(file).size / 1_048_576).toFixed(1)} MB), load ${before}: window ${(w.ms / 1000).toFixed(2)} s to "${w.text.trim()}", ` +
        `longest block ${w.longest.toFixed(0)} ms, web process peak ${peakMB.toFixed(0)} MB (${residentBefore.toFixed(0)} MB before the drop); SheetJS raw read ${(raw.readMs / 1000).toFixed(2)} s (window / SheetJS ${(w.ms / raw.readMs).toFixed(2)})` +
        (scan ? `; native scan ${(scan.scanMs / 1000).toFixed(2)} s (window / native ${(w.ms / scan.scanMs).toFixed(1)}x)` : ''),
    );
  }
});

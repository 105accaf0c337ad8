// A file dropped on one upload panel of the desktop window, measured (for the
// import benchmarks, never the test suite): the file is made a File in the
// page first, then dropped, timed from the drop to the panel's final line
// with the longest block of the page's thread meanwhile (the longest late
// tick of a 10 ms timer) and the web process's memory.
import { readFileSync } from 'node:fs';
import { startDesktop, type DesktopSession } from '../../e2e/desktop';
import { zoneOf } from '../../e2e/dropFiles';

export interface WindowDrop {
  ms: number;
  longest: number;
  status: string;
  text: string;
  trace: [number, string][];
  /** Peak resident memory of the web process (page and workers) over its life, MB. */
  peakMB: number;
  /** Resident memory just before the drop, MB. */
  residentBeforeMB: number;
  /** Peak resident memory before the drop (start, the file handed to the page), MB: `peakMB` is never below it. */
  peakBeforeMB: number;
  /** Load average as the drop began. */
  load: string;
  /** With `shown`: the time from the drop until it matched, ms. */
  shownMs?: number;
  /** With `shown`: the longest block from the last progress text before the final line until it matched, ms. */
  longestTail?: number;
}

export const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// Drops the File made ahead and resolves with the time to the panel's final line and the longest block.
const DROP = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const panel = arguments[2];
  const zone = document.querySelector(arguments[1]);
  const dt = new DataTransfer();
  dt.items.add(window.__benchFile);
  let longest = 0, tick = performance.now();
  // IMPORT_BENCH_TRACE: every progress text and every block over 20 ms, at its time since the drop.
  const trace = [];
  let longestAfter = 0;
  const watch = setInterval(() => {
    const now = performance.now();
    // Every block over 20 ms is traced: the tail's longest is read from the trace.
    if (now - tick - 10 > 20) trace.push([Math.round(tick - t0), 'block ' + Math.round(now - tick - 10) + ' ms']);
    longest = Math.max(longest, now - tick - 10);
    longestAfter = Math.max(longestAfter, now - tick - 10);
    tick = now;
  }, 10);
  let lastText = '';
  // The lines of an earlier drop on the panel are not this one's.
  const stale = new Set([...document.querySelectorAll('[data-upload-panel=' + panel + '] .upload-progress-item, [data-upload-panel=' + panel + '] .upload-progress-item .upload-message')]);
  const seen = new MutationObserver(() => {
    const el = [...document.querySelectorAll('[data-upload-panel=' + panel + '] .upload-progress-item .upload-message')].find((e) => !stale.has(e));
    const text = el ? el.textContent.trim() : '';
    if (text && text !== lastText) { lastText = text; trace.push([Math.round(performance.now() - t0), text]); }
  });
  seen.observe(document, { subtree: true, childList: true, characterData: true });
  const t0 = performance.now();
  for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));
  // With a selector (arguments[3]), the watch goes on after the final line until it matches: the view the drop opens.
  const shown = arguments[3];
  let ended = null;
  const finish = (extra) => {
    clearInterval(watch);
    seen.disconnect();
    done(Object.assign({ longest, trace }, ended, extra));
  };
  const poll = () => {
    if (ended) {
      if (document.querySelector(shown)) {
        // The tail: blocks from the last progress text before the final line on.
        const texts = trace.filter(([, what]) => !what.startsWith('block '));
        const from = texts.length > 1 ? texts[texts.length - 2][0] : 0;
        const now = performance.now() - t0;
        const tail = trace.filter(([at, what]) => at >= from && what.startsWith('block ')).map(([, what]) => Number(what.split(' ')[1]));
        finish({ shownMs: now, longestTail: Math.max(0, longestAfter, ...tail) });
      } else if (performance.now() - t0 > arguments[0]) finish({ shownMs: NaN });
      else setTimeout(poll, 20);
      return;
    }
    const line = [...document.querySelectorAll('[data-upload-panel=' + panel + '] .upload-progress-item[data-status]')].find((e) => !stale.has(e));
    const status = line && line.getAttribute('data-status');
    if (status === 'success' || status === 'error' || status === 'warning') {
      ended = { ms: performance.now() - t0, status, text: line.textContent };
      if (!shown || status === 'error') finish({});
      else { longestAfter = 0; setTimeout(poll, 20); }
    } else if (performance.now() - t0 > arguments[0]) { clearInterval(watch); done({ ms: NaN, longest, status, text: 'timed out', trace }); }
    else setTimeout(poll, 20);
  };
  poll();`;

/** A view opened after the drop, measured. */
export interface ViewOpening {
  id: string;
  /** From the click to the view shown with nothing in it working (no status, spinner or busy mark), ms; NaN when it never settled. */
  ms: number;
  longest: number;
  trace: [number, string][];
  /** What the view still showed when it never settled. */
  held?: string;
}

// Opens a view of a main tab through the ribbon and resolves once the view is
// shown and has held no working mark for half a second, with the longest block meanwhile.
const OPEN_VIEW = `
  const [tab, id, timeoutMs] = arguments;
  window.__viewResult = null;
  const trace = [];
  let longest = 0, tick = performance.now();
  const t0 = tick;
  const watch = setInterval(() => {
    const now = performance.now();
    if (now - tick - 10 > 20) trace.push([Math.round(tick - t0), 'block ' + Math.round(now - tick - 10) + ' ms']);
    longest = Math.max(longest, now - tick - 10);
    tick = now;
  }, 10);
  const finish = (ms) => {
    clearInterval(watch);
    // What held it, when it never settled.
    const held = !Number.isNaN(ms) ? undefined : !document.querySelector(view) ? 'the view never shown' :
      'still working: ' + (document.querySelector(busy).textContent || document.querySelector(busy).className).trim().slice(0, 80);
    window.__viewResult = { id, ms, longest, trace, held };
  };
  const button = '.ribbon [data-view-id="' + id + '"]';
  // The view's own element where it names itself, else anything the view put in the frame's main.
  const view = 'main[data-content-view="' + id + '"] :is([data-view="' + id + '"], h1, h2, h3, table, .card)';
  // A chart's tooltip holder is a status region too, and stays.
  const busy = 'main [role=status]:not(.recharts-default-tooltip), main [role=progressbar], main .loading-spinner, main [aria-busy=true]';
  document.querySelector('[data-tab-id="' + tab + '"]').click();
  let clicked = false, quietSince = null;
  const poll = () => {
    const now = performance.now();
    if (now - t0 > timeoutMs) return finish(NaN);
    if (!clicked) {
      const b = document.querySelector(button);
      if (b) { b.click(); clicked = true; }
    } else if (document.querySelector(view) && !document.querySelector(busy)) {
      quietSince ??= now;
      if (now - quietSince >= 500) return finish(quietSince - t0);
    } else quietSince = null;
    setTimeout(poll, 20);
  };
  poll();`;

/** Opens each view in turn (`tab` the main tab that holds them), measured. */
export async function openViewsInWindow(
  app: DesktopSession, tab: string, ids: readonly string[], onView: (v: ViewOpening) => void, timeoutMs = 120_000,
): Promise<ViewOpening[]> {
  const out: ViewOpening[] = [];
  for (const id of ids) {
    await app.exec(OPEN_VIEW, [tab, id, timeoutMs]);
    await app.waitFor('window.__viewResult !== null', timeoutMs + 60_000);
    const v = await app.exec<ViewOpening>('return window.__viewResult;');
    onView(v);
    out.push(v);
  }
  return out;
}

function memoryOf(app: DesktopSession, field: 'VmRSS' | 'VmHWM'): number {
  return Math.max(0, ...app.webProcessIds().map((pid) => {
    try {
      return Number(new RegExp(`${field}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
    } catch {
      return 0;
    }
  }));
}

/** Hands a file to the page as `window.__benchFile`. */
async function sendFile(app: DesktopSession, path: string, name: string, type: string): Promise<void> {
  // Sent in pieces of 3 MB: one text of the whole file and its decoding held the page's memory
  // at 1.5 GB for a 61 MB workbook before the drop, and the peak measured that too.
  const whole = readFileSync(path);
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
    [name, type],
  );
}

/**
 * Starts a window, opens the sidebar section, hands the file to the page and
 * drops it on the panel; the window is closed before this returns.
 */
export async function dropFileInWindow(opts: {
  section: string;
  panel: string;
  path: string;
  name: string;
  type: string;
  timeoutMs?: number;
  /** A selector the page matches once the view the drop opens is shown; the watch goes on until then. */
  shown?: string;
  /** A file dropped on the same panel and read to its end first, unmeasured (a store of several files). */
  first?: { path: string; name: string };
  /** Run in the window once the drop is measured, before it closes. */
  then?: (app: DesktopSession) => Promise<void>;
}): Promise<WindowDrop> {
  const app = await startDesktop();
  try {
    await app.waitFor(`document.readyState === "complete" && document.querySelector("[data-section=${opts.section}]")`);
    await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__old = true; location.reload();`, []);
    await new Promise((r) => setTimeout(r, 500));
    await app.waitFor(`!window.__old && document.readyState === "complete" && document.querySelector("[data-section=${opts.section}]")`);
    await app.exec(`document.querySelector("[data-section=${opts.section}] .sidebar-section-head").click();`);
    await app.waitFor(`document.querySelector(${JSON.stringify(zoneOf(opts.panel))})`, 30_000);
    if (opts.first) {
      // Dropped and read to its final line before the measured drop, unmeasured.
      await sendFile(app, opts.first.path, opts.first.name, opts.type);
      const timeoutMs = opts.timeoutMs ?? 600_000;
      await app.exec(DROP, [timeoutMs, zoneOf(opts.panel), opts.panel, null]);
      await app.waitFor('window.__benchResult !== null', timeoutMs + 60_000);
      const first = await app.exec<{ status: string; text: string }>('return window.__benchResult;');
      if (first.status !== 'success') throw new Error(`the first file ended ${first.status}: ${first.text}`);
    }
    await sendFile(app, opts.path, opts.name, opts.type);
    // The tower database loads after start; the drop waits for a quiet page.
    await new Promise((r) => setTimeout(r, 3000));
    const load = loadAverage();
    const residentBeforeMB = memoryOf(app, 'VmRSS');
    const peakBeforeMB = memoryOf(app, 'VmHWM');
    // IMPORT_BENCH_TRACE: the web process's resident memory every second from the drop (where the peak falls).
    const rss: string[] = [];
    const dropped = performance.now();
    const sampler = process.env.IMPORT_BENCH_TRACE
      ? setInterval(() => rss.push(`${((performance.now() - dropped) / 1000).toFixed(0)} s ${memoryOf(app, 'VmRSS').toFixed(0)} MB`), 1000)
      : null;
    const timeoutMs = opts.timeoutMs ?? 600_000;
    await app.exec(DROP, [timeoutMs, zoneOf(opts.panel), opts.panel, opts.shown ?? null]);
    await app.waitFor('window.__benchResult !== null', timeoutMs + 60_000);
    if (sampler) clearInterval(sampler);
    if (rss.length > 0) console.log(`  resident: ${rss.join(', ')}`);
    const w = await app.exec<Omit<WindowDrop, 'peakMB' | 'residentBeforeMB' | 'peakBeforeMB' | 'load'>>('return window.__benchResult;');
    if (process.env.IMPORT_BENCH_TRACE) for (const [at, what] of w.trace) console.log(`  ${String(at).padStart(7)} ms  ${what}`);
    const peakMB = memoryOf(app, 'VmHWM');
    await opts.then?.(app);
    return { ...w, peakMB, residentBeforeMB, peakBeforeMB, load };
  } finally {
    await app.close().catch(() => {});
  }
}

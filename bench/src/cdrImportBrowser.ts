// The worker path in headless Chromium: drops a benchmark workbook on the CDR
// panel (or the panel named after the other arguments: ipdr, sms) of the
// built interface (ui/dist) and reports how long the import took
// and the longest main-thread task meanwhile (Long Tasks API, cross-checked by
// the largest gap between ticks of a 4 ms interval).
import { copyFileSync, linkSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { startBrowser } from '../../ui/e2e/browser';

interface Monitor {
  longest: number;
  longTasks: number;
  longestGap: number;
  tasks: Array<[number, number]>;
  messages: Array<[number, string]>;
}

const [file, rowsText, distDir, panelArg] = process.argv.slice(2);
// The sidebar section and the panel the file is dropped on.
const panel = panelArg ?? 'cdr';

/**
 * Resident memory of this process's descendants (the browser and its page,
 * GPU and utility processes) in all, and of the largest of them (the page's
 * own process while it imports), in bytes.
 */
function browserRss(): { total: number; largest: number } {
  const parent = new Map<number, number>();
  const rss = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const status = readFileSync(`/proc/${name}/status`, 'utf8');
      parent.set(Number(name), Number(/^PPid:\s+(\d+)/m.exec(status)?.[1] ?? 0));
      rss.set(Number(name), Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0) * 1024);
    } catch {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  let largest = 0;
  for (const [pid, bytes] of rss) {
    for (let p = parent.get(pid); p !== undefined && p > 1; p = parent.get(p)) {
      if (p === process.pid) {
        total += bytes;
        largest = Math.max(largest, bytes);
        break;
      }
    }
  }
  return { total, largest };
}
const rows = Number(rowsText);

const MONITOR = `(() => {
  const m = { longest: 0, longTasks: 0, longestGap: 0, running: false, tasks: [], messages: [] };
  window.__importMonitor = m;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      if (!m.running) continue;
      m.longTasks++;
      m.longest = Math.max(m.longest, e.duration);
      m.tasks.push([Math.round(e.startTime), Math.round(e.duration)]);
    }
  }).observe({ type: 'longtask', buffered: false });
  // The panel's progress line, to tell which step a long task belongs to.
  new MutationObserver(() => {
    const el = document.querySelector('[data-upload-panel="' + (window.__importPanel || 'cdr') + '"] .upload-progress-item .upload-message');
    const text = el ? el.textContent : '';
    if (m.running && text && (m.messages.length === 0 || m.messages[m.messages.length - 1][1] !== text)) m.messages.push([Math.round(performance.now()), text]);
  }).observe(document, { subtree: true, childList: true, characterData: true });
  let last = performance.now();
  setInterval(() => { const now = performance.now(); if (m.running) m.longestGap = Math.max(m.longestGap, now - last); last = now; }, 4);
})();`;

const session = await startBrowser({ distDir, open: false, localStorage: { vantrelWelcomeSeen: 'true' } });
try {
  const { page } = session;
  await session.context.addInitScript(`window.__importPanel = ${JSON.stringify(panel)};`);
  await session.context.addInitScript(MONITOR);
  await page.goto(session.url);
  await page.click(`[data-section="${panel}"] .sidebar-section-head`);
  await page.locator(`[data-upload-panel="${panel}"] .upload-dropzone`).waitFor();
  // The file is served beside the interface and fetched by the page: a file of 100 MB does not cross as an argument.
  const served = path.join(distDir ?? '', 'bench-drop');
  mkdirSync(served, { recursive: true });
  const servedFile = path.join(served, path.basename(file));
  rmSync(servedFile, { force: true });
  try {
    linkSync(file, servedFile);
  } catch {
    copyFileSync(file, servedFile);
  }
  const transfer = await page.evaluateHandle(
    async ([url, name]) => {
      const dt = new DataTransfer();
      const data = await (await fetch(url)).blob();
      dt.items.add(new File([data], name, { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
      return dt;
    },
    [`bench-drop/${encodeURIComponent(path.basename(file))}`, path.basename(file)] as const,
  );
  await page.evaluate(() => ((window as unknown as { __importMonitor: { running: boolean } }).__importMonitor.running = true));
  const peak = { total: 0, largest: 0 };
  const sample = () => {
    const now = browserRss();
    peak.total = Math.max(peak.total, now.total);
    peak.largest = Math.max(peak.largest, now.largest);
  };
  sample();
  const sampler = setInterval(sample, 250);
  const t0 = Date.now();
  await page.dispatchEvent(`[data-upload-panel="${panel}"] .upload-dropzone`, 'dragenter', { dataTransfer: transfer });
  await page.dispatchEvent(`[data-upload-panel="${panel}"] .upload-dropzone`, 'drop', { dataTransfer: transfer });
  // rows 0: a file the panel refuses; the time runs to its line in the panel.
  if (rows > 0) await page.getByText(`${rows} records added.`).waitFor({ timeout: 1_800_000 });
  else await page.getByRole('alert').filter({ hasText: path.basename(file) }).first().waitFor({ timeout: 600_000 });
  const importMs = Date.now() - t0;
  clearInterval(sampler);
  sample();
  const m = await page.evaluate(() => (window as unknown as { __importMonitor: Monitor }).__importMonitor);
  // Longest task per step: a task belongs to the last progress line shown before it started.
  const bySteps: Record<string, number> = {};
  for (const [start, duration] of m.tasks) {
    const line = [...m.messages].reverse().find(([t]) => t <= start)?.[1] ?? '(before the first line)';
    const step = /^Processing \d+\/\d+ rows/.test(line) ? 'map/validate chunks' : /records added/.test(line) ? 'after import (store)' : line.replace(/\d+%$/, '').trim();
    bySteps[step] = Math.max(bySteps[step] ?? 0, duration);
  }
  if (process.env.BENCH_TOP_GAPS) console.error(JSON.stringify({ tasks: m.tasks.filter(([, d]) => d > 100), messages: m.messages.filter((_, i) => i % 20 === 0 || i > m.messages.length - 5) }));
  console.log(JSON.stringify({ importMs, peakMB: Math.round(peak.total / 1_048_576), pagePeakMB: Math.round(peak.largest / 1_048_576), longestTaskMs: Math.round(m.longest), longTasks: m.longTasks, longestGapMs: Math.round(m.longestGap), longestTaskByStepMs: bySteps }));
} catch (err) {
  console.error(session.errors.join('\n'));
  throw err;
} finally {
  await session.close();
}

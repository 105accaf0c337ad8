// Link-graph figures (run by bench/link-graphs, never by the test suite).
// Synthetic CDR and LAC workbooks of a given node count are dropped on the
// upload panels of the built interface in Chromium; the page counts position
// writes to storage and long main-thread tasks.
import { utils, write } from '@e965/xlsx';
import { afterAll, beforeAll, it } from 'vitest';
import { startBrowser, type BrowserSession } from '../../e2e/browser';
import { cdrWorkbook, pad, towerDumpWorkbook } from './benchWorkbooks';
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

/**
 * The peak resident memory (MB) of this run's browser processes (those
 * below this process), the largest page (renderer) process and the GPU
 * process, from their status files; NaN where none is found.
 */
function peakProcessMB(): { renderer: number; gpu: number } {
  const table = execFileSync('ps', ['-eo', 'pid=,ppid='], { encoding: 'utf8' }).trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const mine = new Set([process.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of table) if (mine.has(ppid) && !mine.has(pid)) grew = mine.add(pid) !== null;
  }
  const out = { renderer: NaN, gpu: NaN };
  for (const pid of mine) {
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = args.includes('--type=renderer') ? 'renderer' : args.includes('--type=gpu-process') ? 'gpu' : null;
      if (!kind) continue;
      const mb = Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? NaN) / 1024;
      if (!(out[kind] >= mb)) out[kind] = mb;
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

interface CpuProfile { nodes: Array<{ id: number; callFrame: { functionName: string; url: string; lineNumber: number }; children?: number[] }>; samples: number[]; timeDeltas: number[] }
/** Where a CPU profile spent its time: the heaviest functions by their own time, each with its callers, in ms. */
function heaviest(profile: CpuProfile, count = 20): string {
  const frame = new Map(profile.nodes.map((n) => [n.id, n.callFrame]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const name = (id: number) => {
    const f = frame.get(id);
    return f ? `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}` : '?';
  };
  const stack = (id: number) => {
    const out = [name(id)];
    for (let p = parent.get(id), k = 0; p !== undefined && k < 5; p = parent.get(p), k++) out.push(name(p));
    return out.join(' < ');
  };
  const self = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const key = stack(id);
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  return [...self].sort((a, b) => b[1] - a[1]).slice(0, count).map(([k, v]) => `\n    ${v.toFixed(0)} ms ${k}`).join('');
}

const TOWER_RECORDS = Number(process.env.GRAPH_BENCH_TOWER_RECORDS ?? 194_675);
const SIZES = (process.env.GRAPH_BENCH_NODES ?? '5000 20000').split(/\s+/).filter(Boolean).map(Number);
const WAIT_MS = Number(process.env.GRAPH_BENCH_WAIT_S ?? 240) * 1000;
/** GRAPH_BENCH_SHOT=<folder>: a screenshot of the tower dump's graph once settled. */
const SHOT = process.env.GRAPH_BENCH_SHOT;
/** GRAPH_BENCH_PROFILE=<file>: a CPU profile of the page from the tower dump's click to its settled layout, with its heaviest functions printed. */
const PROFILE = process.env.GRAPH_BENCH_PROFILE;
/** A LAC dump of `nodes` nodes: 45 % numbers, 45 % handsets, 10 % towers. */
function lacWorkbook(nodes: number): Buffer {
  const rows: unknown[][] = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address']];
  const people = Math.floor(nodes * 0.45);
  const towers = nodes - 2 * people;
  for (let i = 0; i < people * 2; i++) {
    const p = i % people;
    rows.push([`07/03/2026 ${pad(i % 24)}:${pad(i % 60)}:00`, `8801${String(700000000 + p)}`, '8801911000777', 'MOC', 30,
      String(1200 + (i % 7)), String(10_000 + ((i * 31) % towers)), `35${String(1_000_000_000_000 + p)}`, '']);
  }
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { dense: true }), 'LAC');
  return write(book, { type: 'buffer', bookType: 'xlsx', compression: true }) as Buffer;
}

// Counts position writes and long tasks from the first script on.
const PROBE = () => {
  const w = window as unknown as { __bench: { writes: number; longest: number; longTotal: number } };
  w.__bench = { writes: 0, longest: 0, longTotal: 0 };
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key: string, value: string) {
    if (key === 'kestriumNodePositions') w.__bench.writes++;
    return set.call(this, key, value);
  };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      w.__bench.longest = Math.max(w.__bench.longest, e.duration);
      (w.__bench as { tasks?: PerformanceEntry[] }).tasks = [...((w.__bench as { tasks?: PerformanceEntry[] }).tasks ?? []), e];
      w.__bench.longTotal += e.duration;
    }
  }).observe({ type: 'longtask', buffered: true });
};

let session: BrowserSession;
beforeAll(async () => {
  session = await startBrowser({
    distDir: process.env.GRAPH_BENCH_DIST,
    viewport: { width: 1440, height: 950 },
    localStorage: { vantrelWelcomeSeen: 'true' },
    open: false,
  });
  await session.context.addInitScript(PROBE);
});
afterAll(async () => {
  await session?.close();
});

async function drop(slot: string, name: string, bytes: Buffer) {
  const { page } = session;
  await page.click(`[data-section="${slot}"] .sidebar-section-head`);
  const transfer = await page.evaluateHandle(
    (f) => {
      const dt = new DataTransfer();
      dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name));
      return dt;
    },
    { name, b64: bytes.toString('base64') },
  );
  await page.dispatchEvent(`[data-upload-panel="${slot}"] .upload-dropzone`, 'drop', { dataTransfer: transfer });
  await page.locator(`[data-upload-panel="${slot}"] .upload-progress-item[data-status="success"]`).last().waitFor({ timeout: 300_000 });
}

const probe = () => session.page.evaluate(() => {
  const w = window as unknown as { __bench: { writes: number; longest: number; longTotal: number } };
  const mem = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
  return { ...w.__bench, heapMB: mem ? mem.usedJSHeapSize / 1048576 : NaN };
});
const resetProbe = () => session.page.evaluate(() => {
  const w = window as unknown as { __bench: { writes: number; longest: number; longTotal: number } };
  w.__bench.writes = 0;
  w.__bench.longest = 0;
  w.__bench.longTotal = 0;
  (w.__bench as { tasks?: unknown[] }).tasks = [];
});

/** Waits until positions were written and no layout runs; the figures of that wait. */
async function settle(startedAt: number, label: string) {
  const { page } = session;
  const deadline = startedAt + WAIT_MS;
  let drawnAt = NaN;
  for (;;) {
    const s = await page.evaluate(() => ({
      writes: (window as unknown as { __bench: { writes: number } }).__bench.writes,
      state: document.querySelector('[data-graph-state]')?.getAttribute('data-graph-state'),
    }));
    if (s.state && s.state !== 'building' && Number.isNaN(drawnAt)) drawnAt = Date.now();
    if (s.writes > 0 && s.state === 'idle') break;
    if (Date.now() > deadline) {
      const p = await probe();
      console.log(`${label}: not settled within ${WAIT_MS / 1000} s; drawn and pannable after ${((drawnAt - startedAt) / 1000).toFixed(1)} s, longest task ${p.longest.toFixed(0)} ms`);
      return false;
    }
    await page.waitForTimeout(100);
  }
  await page.waitForTimeout(1500); // a second write would show here
  const p = await probe();
  console.log(
    `${label}: idle after ${((Date.now() - 1500 - startedAt) / 1000).toFixed(1)} s (drawn after ${((drawnAt - startedAt) / 1000).toFixed(1)} s), ` +
      `${p.writes} position write(s), longest task ${p.longest.toFixed(0)} ms (${p.longTotal.toFixed(0)} ms in long tasks), heap ${p.heapMB.toFixed(0)} MB`,
  );
  return true;
}

it('CDR graph: data to idle graph, cose and radial', async () => {
  for (const nodes of SIZES) {
    const { page } = session;
    await page.goto(session.url);
    await page.evaluate(() => localStorage.removeItem('kestriumNodePositions'));
    await drop('cdr', `bench_${nodes}.xlsx`, cdrWorkbook(nodes));
    await resetProbe();
    const t0 = Date.now();
    await page.click('.ribbon [data-view-id="graph"]');
    await page.getByTestId('cdr-graph').waitFor({ timeout: 120_000 });
    const counts = await page.getByTestId('graph-counts').textContent();
    const coseDone = await settle(t0, `CDR ${counts}, cose`);
    if (!coseDone) continue;
    await resetProbe();
    const t1 = Date.now();
    await page.getByRole('button', { name: /^Layout:/ }).click();
    await page.getByRole('menuitem', { name: /^Radial/ }).click();
    await settle(t1, `CDR ${counts}, radial`);
  }
});

it('LAC network graph at 10,000 nodes', async () => {
  const { page } = session;
  await page.goto(session.url);
  await drop('lac', 'bench_lac.xlsx', lacWorkbook(10_000));
  await resetProbe();
  const t0 = Date.now();
  await page.click('.ribbon [data-group-id="lacAdvancedAnalysis"]').catch(() => {});
  await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
  await page.getByTestId('lac-graph').waitFor({ timeout: 120_000 });
  const counts = await page.getByTestId('graph-counts').textContent();
  await page.locator('[data-graph-state="idle"]').waitFor({ timeout: 300_000 });
  const drawn = Date.now();
  await page.waitForTimeout(1000);
  const p = await probe();
  console.log(`LAC ${counts}: drawn after ${((drawn - t0) / 1000).toFixed(1)} s, longest task ${p.longest.toFixed(0)} ms, heap ${p.heapMB.toFixed(0)} MB (layout continues on the worker)`);
});

it('LAC network graph of a tower dump: drawn, settled, longest task, memory', async () => {
  if (!TOWER_RECORDS) return;
  const { page } = session;
  await page.goto(session.url);
  await drop('lac', 'bench_tower_dump.xlsx', towerDumpWorkbook(TOWER_RECORDS));
  await resetProbe();
  const cdp = PROFILE ? await session.context.newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
    await cdp.send('Profiler.start');
  }
  const t0 = Date.now();
  const clickedAt = await page.evaluate(() => performance.now());
  await page.click('.ribbon [data-group-id="lacAdvancedAnalysis"]').catch(() => {});
  await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
  await page.locator('[data-testid=lac-graph][data-graph-state=idle][data-renderer]').waitFor({ timeout: 300_000 });
  const drawn = Date.now();
  const counts = await page.getByTestId('graph-counts').textContent();
  const atDrawn = await probe();
  await page.locator('[data-testid=lac-graph][data-layout-state=settled]').waitFor({ timeout: 300_000 });
  const settled = Date.now();
  const p = await probe();
  if (cdp && PROFILE) {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(PROFILE, JSON.stringify(profile));
    console.log(`  heaviest functions (self time): ${heaviest(profile as unknown as CpuProfile)}`);
  }
  // Where the page's time went: the renderer's spans and the long tasks over 100 ms, ms from the click.
  const spans = await page.evaluate((from) => {
    const at = (e: PerformanceEntry) => `${e.name.replace('graph:', '')}@${Math.round(e.startTime - from)}+${Math.round(e.duration)}`;
    return {
      marks: performance.getEntriesByType('measure').filter((e) => e.name.startsWith('graph:') && e.startTime >= from).map(at),
      blocks: ((window as unknown as { __bench: { tasks?: PerformanceEntry[] } }).__bench.tasks ?? []).filter((e) => e.startTime >= from && e.duration > 100).map((e) => `${Math.round(e.startTime - from)}+${Math.round(e.duration)}`),
    };
  }, clickedAt);
  console.log(`  marks: ${spans.marks.join(' ')}\n  blocks over 100 ms: ${spans.blocks.join(' ')}`);
  // Every number, handset, tower and link is drawn once settled.
  const drawnGraph = await page.evaluate(() => {
    const box = document.querySelector('[data-testid=graph-canvas]') as HTMLElement & {
      kestriumSigma?: { getGraph(): { order: number; size: number } };
      kestriumPointCloud?: { counts(): { nodes: number; links: number } };
    };
    if (box.kestriumPointCloud) {
      const c = box.kestriumPointCloud.counts();
      return `${c.nodes} nodes, ${c.links} links`;
    }
    const sigma = box.kestriumSigma;
    return sigma ? `${sigma.getGraph().order} nodes, ${sigma.getGraph().size} links` : 'no WebGL renderer';
  });
  if (drawnGraph !== counts) throw new Error(`drawn: ${drawnGraph}; the view counts ${counts}`);
  if (SHOT) await page.screenshot({ path: `${SHOT}/lac_tower_dump.png` });
  const renderer = await page.getAttribute('[data-testid=lac-graph]', 'data-renderer');
  const peak = peakProcessMB();
  console.log(`LAC tower dump of ${TOWER_RECORDS} records, ${counts} (drawn by ${renderer}): drawn after ${((drawn - t0) / 1000).toFixed(1)} s (goal 10 s), settled after ${((settled - t0) / 1000).toFixed(1)} s (goal 30 s), longest task ${Math.max(atDrawn.longest, p.longest).toFixed(0)} ms (goal 200 ms), heap ${p.heapMB.toFixed(0)} MB, peak resident page process ${peak.renderer.toFixed(0)} MB, GPU process ${peak.gpu.toFixed(0)} MB (goal under 1,500 MB for the page)`);
});

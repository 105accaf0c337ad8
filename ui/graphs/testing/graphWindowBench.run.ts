// Link-chart figures in the desktop window (run by bench/link-graph-window,
// never by the test suite): for CDR graphs of the given node counts, with
// every node placed ahead (the same positions for both renderers, so no
// layout runs), the time from opening the graph view to its first drawn
// frame, and the gaps between frames while the graph is dragged across the
// window for a few seconds, on the canvas and through WebGL. With
// GRAPH_BENCH_TOWER_RECORDS (bench/tower-graph-window), the LAC network of a
// two-cell tower dump dropped on the LAC panel, from the click: drawn, layout
// settled, the page's longest block and the web process's peak memory.
import { readFileSync, writeFileSync } from 'node:fs';
import { afterAll, it } from 'vitest';
import { startDesktop, type DesktopSession } from '../../e2e/desktop';
import { dropInWindow, fileOf, zoneOf } from '../../e2e/dropFiles';
import { cdrCaseWorkbook, cdrWorkbook, cdrWorkbookNumbers, towerDumpWorkbook } from './benchWorkbooks';

const SIZES = (process.env.GRAPH_BENCH_NODES ?? '5000 20000').split(/\s+/).filter(Boolean).map(Number);
const RENDERERS = (process.env.GRAPH_BENCH_RENDERERS ?? 'webgl canvas').split(/\s+/).filter(Boolean);
const PAN_MS = Number(process.env.GRAPH_BENCH_PAN_MS ?? 4000);
const WAIT_MS = Number(process.env.GRAPH_BENCH_WAIT_S ?? 240) * 1000;
/** GRAPH_BENCH_PLACED=0: no stored positions, as on a case's first opening (a seed, then a layout on a worker). */
const PLACED = process.env.GRAPH_BENCH_PLACED !== '0';
/** GRAPH_BENCH_SHOT=<folder>: a screenshot of the window once the graph settled. */
const SHOT = process.env.GRAPH_BENCH_SHOT;
/** GRAPH_BENCH_SHAPE=case: many subscribers with their own and shared contacts (`cdrCaseWorkbook`), else five A-parties and their contacts. */
const CASE = process.env.GRAPH_BENCH_SHAPE === 'case';
/** GRAPH_BENCH_TOWER_RECORDS: the tower dump's records (bench/tower-graph-window: 194,675; unset or 0: no tower-dump run). */
const TOWER_RECORDS = Number(process.env.GRAPH_BENCH_TOWER_RECORDS ?? 0);

async function shoot(file: string) {
  const { execFileSync } = await import('node:child_process');
  try {
    execFileSync('import', ['-window', 'root', file], { env: process.env, stdio: 'ignore' });
  } catch (e) {
    console.log(`no screenshot: ${e instanceof Error ? e.message : String(e)}`);
  }
}

/** Positions on a square grid, 60 units apart: the same picture for both renderers. */
function placed(nodes: number): Array<[string, { x: number; y: number }]> {
  const cols = Math.ceil(Math.sqrt(nodes));
  return cdrWorkbookNumbers(nodes).map((id, i) => [id, { x: (i % cols) * 60, y: Math.floor(i / cols) * 60 }]);
}

let app: DesktopSession | null = null;
afterAll(async () => {
  await app?.close().catch(() => {});
});

// Both scripts start work in the page and leave their answer in window.__benchResult
// (a WebDriver script may run for 30 s at most).
// Opens the graph view and resolves with the milliseconds to its first drawn
// frame and to the settled layout (the view idle again), with the longest
// block of the page's thread meanwhile (the longest late tick of a 10 ms timer).
const OPEN = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const t0 = performance.now();
  let longest = 0, tick = t0, blocks = [];
  const watch = setInterval(() => {
    const now = performance.now();
    const late = now - tick - 10;
    if (late > 100) blocks.push(Math.round(tick - t0) + '+' + Math.round(late) + ' ' + (document.querySelector('[data-testid=cdr-graph]')?.getAttribute('data-graph-state') ?? '-'));
    longest = Math.max(longest, late);
    tick = now;
  }, 10);
  document.querySelector('.ribbon [data-view-id=graph]').click();
  let first = NaN, sawLayout = false;
  const poll = () => {
    const v = document.querySelector('[data-testid=cdr-graph]');
    const state = v && v.getAttribute('data-graph-state');
    const now = performance.now();
    if (state === 'layout') sawLayout = true;
    if (v && state && state !== 'building' && Number.isNaN(first)) {
      requestAnimationFrame(() => requestAnimationFrame(() => { first = performance.now() - t0; poll(); }));
      return;
    }
    if (!Number.isNaN(first) && state === 'idle') {
      clearInterval(watch);
      const marks = performance.getEntriesByType('measure').filter((m) => m.name.startsWith('graph:') && m.startTime >= t0).map((m) => m.name.slice(6) + '@' + Math.round(m.startTime - t0) + '+' + Math.round(m.duration)).join(' ');
      requestAnimationFrame(() => requestAnimationFrame(() => done({ marks, ms: first, settled: performance.now() - t0, longest, blocks, sawLayout,
        renderer: v.getAttribute('data-renderer'), counts: document.querySelector('[data-testid=graph-counts]').textContent })));
    } else if (now - t0 > arguments[0]) { clearInterval(watch); done({ ms: first, settled: NaN, longest, blocks, sawLayout, renderer: null, counts: 'not settled' }); }
    else setTimeout(poll, 20);
  };
  poll();`;

// A bare sigma page: the renderer's own graph (elements, positions, sizes,
// colours) exported, then built into a new graph and drawn by a new sigma
// with the same settings in a box of the same size over the view; resolves
// with the milliseconds from the start of the build to its first drawn frame.
const BARE = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const box = document.querySelector('[data-testid=graph-canvas]');
  const ours = box && box.kestriumSigma;
  if (!ours) { done({ ms: NaN, error: 'no WebGL renderer' }); return; }
  const src = ours.getGraph();
  const data = src.export();
  const settings = { ...ours.getSettings() };
  const r = box.getBoundingClientRect();
  const div = document.createElement('div');
  div.style.cssText = 'position:fixed;left:' + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px;background:#fff;z-index:100000';
  document.body.appendChild(div);
  requestAnimationFrame(() => {
    const t0 = performance.now();
    const graph = new src.constructor({ type: src.type, multi: src.multi, allowSelfLoops: src.allowSelfLoops });
    graph.import(data);
    const bare = new ours.constructor(graph, div, settings);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const ms = performance.now() - t0;
      bare.kill();
      div.remove();
      done({ ms, nodes: graph.order, edges: graph.size });
    }));
  });`;

// Drags the background with the mouse for arguments[0] ms, one move per animation frame; resolves with the frame gaps.
const PAN = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const span = arguments[0];
  const box = document.querySelector('[data-testid=graph-canvas]');
  // The point cloud listens on its drawing's canvas (its labels' canvas above takes no pointer).
  const target = (box.kestriumPointCloud ? box.querySelector('canvas') : box.querySelector('canvas:last-of-type')) || box;
  const r = box.getBoundingClientRect();
  const x0 = r.left + 8, y0 = r.top + 8;
  const at = (x, y) => ({ bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons: 1, view: window });
  target.dispatchEvent(new MouseEvent('mousedown', at(x0, y0)));
  const gaps = [];
  let last = performance.now();
  const start = last;
  let step = 0;
  const frame = (now) => {
    gaps.push(now - last);
    last = now;
    step++;
    const x = x0 + 200 * Math.sin(step / 15), y = y0 + 120 * Math.sin(step / 23);
    for (const el of [target, window]) el.dispatchEvent(new MouseEvent('mousemove', at(x + 8, y + 8)));
    if (now - start < span) requestAnimationFrame(frame);
    else {
      window.dispatchEvent(new MouseEvent('mouseup', at(x, y)));
      done(gaps.slice(1));
    }
  };
  requestAnimationFrame(frame);`;

async function run<T>(script: string, arg: number): Promise<T> {
  await app!.exec(script, [arg]);
  await app!.waitFor('window.__benchResult !== null', arg + 60_000);
  return app!.exec<T>('return window.__benchResult;');
}

/** The largest figure `field` (VmRSS now, VmHWM the peak over its life) among the window's web processes, in MB. */
function webProcessMB(field: 'VmRSS' | 'VmHWM'): number {
  return Math.max(0, ...app!.webProcessIds().map((pid) => {
    try {
      return Number(new RegExp(`${field}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
    } catch {
      return 0;
    }
  }));
}

const stats = (gaps: number[]) => {
  const s = [...gaps].sort((a, b) => a - b);
  const q = (p: number) => s[Math.min(s.length - 1, Math.floor(p * s.length))] ?? NaN;
  const total = gaps.reduce((a, b) => a + b, 0);
  return { fps: gaps.length / (total / 1000), median: q(0.5), p90: q(0.9), worst: s[s.length - 1] ?? NaN, frames: gaps.length };
};

it('link chart in the window: first frame and panning, both renderers', async () => {
  for (const nodes of SIZES) {
    app = await startDesktop();
    const ready = 'document.readyState === "complete" && document.querySelector("[data-section=cdr]")';
    await app.waitFor(ready);
    // The CDR store reads stored positions when the page starts: stored first, then a reload.
    if (PLACED && !CASE) {
      await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); localStorage.setItem('kestriumNodePositions', arguments[0]); window.__old = true; location.reload();`, [JSON.stringify(placed(nodes))]);
      await new Promise((r) => setTimeout(r, 500));
      await app.waitFor(`!window.__old && ${ready}`);
    } else {
      await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__old = true; location.reload();`, []);
      await new Promise((r) => setTimeout(r, 500));
      await app.waitFor(`!window.__old && ${ready}`);
    }
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await dropInWindow(app, zoneOf('cdr'), [fileOf(`bench_${nodes}.xlsx`, (CASE ? cdrCaseWorkbook(nodes) : cdrWorkbook(nodes)).toString('base64'))]);
    await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-progress-item[data-status=success]")', 300_000);
    for (const renderer of RENDERERS) {
      await app.exec(
        `localStorage.setItem('kestriumGraphRenderer', arguments[0]);
         document.querySelector('.ribbon [data-view-id=cdrSameNumberABParty]')?.click();`,
        [renderer],
      );
      await new Promise((r) => setTimeout(r, 1500));
      const residentBefore = webProcessMB('VmRSS');
      const first = await run<{ ms: number; settled: number; longest: number; blocks: string[]; sawLayout: boolean; renderer: string | null; counts: string }>(OPEN, WAIT_MS);
      // Read before the bare page adds a second renderer: the page and its workers, import included.
      const peak = webProcessMB('VmHWM');
      console.log('marks: ' + (first as unknown as { marks: string }).marks);
      if (process.env.GRAPH_BENCH_BLOCKS) console.log(`blocks over 100 ms (start+length, ms from the click): ${first.blocks.join(', ') || 'none'}`);
      if (SHOT) await shoot(`${SHOT}/graph_${nodes}_${renderer}.png`);
      const bare = renderer === 'webgl' ? await run<{ ms: number; nodes?: number; edges?: number; error?: string }>(BARE, 30_000) : null;
      await new Promise((r) => setTimeout(r, 1000));
      const gaps = await run<number[]>(PAN, PAN_MS);
      const s = stats(gaps);
      console.log(
        `${nodes} nodes, ${renderer} (drawn by ${first.renderer}; ${first.counts}): first frame ${(first.ms / 1000).toFixed(2)} s, ` +
          `settled ${(first.settled / 1000).toFixed(2)} s${first.sawLayout ? ' (a layout ran)' : ''}, longest block ${first.longest.toFixed(0)} ms, ` +
          `web process peak ${peak.toFixed(0)} MB (${residentBefore.toFixed(0)} MB before the click); ` +
          (bare ? `bare sigma page (same graph, positions, settings) ${bare.error ?? `${(bare.ms / 1000).toFixed(2)} s, first frame ${(first.ms / bare.ms).toFixed(2)}x`}; ` : '') +
          `panning ${s.fps.toFixed(1)} frames/s over ${s.frames} frames, gaps median ${s.median.toFixed(0)} ms, 90th ${s.p90.toFixed(0)} ms, worst ${s.worst.toFixed(0)} ms`,
      );
    }
    await app.close();
    app = null;
  }
});

// Opens the LAC network graph and resolves with the milliseconds from the
// click to its first drawn frame (the drawing filled, two frames on) and to
// its settled layout (the last positions drawn), with the longest block of
// the page's thread meanwhile and the blocks over 100 ms (start+length, the
// view's state then).
const OPEN_TOWER = `
  window.__benchResult = null;
  const done = (v) => { window.__benchResult = v; };
  const t0 = performance.now();
  const view = () => document.querySelector('[data-testid=lac-graph]');
  const state = () => { const v = view(); return v ? v.getAttribute('data-graph-state') + '/' + v.getAttribute('data-layout-state') : '-'; };
  let longest = 0, tick = t0;
  const blocks = [];
  const watch = setInterval(() => {
    const now = performance.now();
    const late = now - tick - 10;
    if (late > 100) blocks.push(Math.round(tick - t0) + '+' + Math.round(late) + ' ' + state());
    longest = Math.max(longest, late);
    tick = now;
  }, 10);
  document.querySelector('.ribbon [data-group-id=lacAdvancedAnalysis]')?.click();
  document.querySelector('.ribbon [data-view-id=lacGraphAnalysis]').click();
  let drawn = NaN, waiting = false;
  const frames = (f) => requestAnimationFrame(() => requestAnimationFrame(f));
  const poll = () => {
    const v = view();
    const now = performance.now();
    if (waiting) return;
    if (v && Number.isNaN(drawn) && v.getAttribute('data-renderer') && v.getAttribute('data-graph-state') === 'idle') {
      waiting = true;
      frames(() => { drawn = performance.now() - t0; waiting = false; poll(); });
      return;
    }
    if (!Number.isNaN(drawn) && v.getAttribute('data-layout-state') === 'settled') {
      waiting = true;
      frames(() => {
        clearInterval(watch);
        const box = document.querySelector('[data-testid=graph-canvas]');
        const cloud = box && box.kestriumPointCloud;
        const marks = performance.getEntriesByType('measure').filter((m) => m.name.startsWith('graph:') && m.startTime >= t0)
          .map((m) => m.name.slice(6) + '@' + Math.round(m.startTime - t0) + '+' + Math.round(m.duration));
        done({ drawn, settled: performance.now() - t0, longest, blocks, marks, renderer: v.getAttribute('data-renderer'),
          drawsOn: cloud ? cloud.drawsOn() : null, counts: document.querySelector('[data-testid=graph-counts]').textContent });
      });
      return;
    }
    if (now - t0 > arguments[0]) { clearInterval(watch); done({ drawn, settled: NaN, longest, blocks, marks: [], renderer: null, drawsOn: null, counts: 'not settled: ' + state() }); return; }
    setTimeout(poll, 20);
  };
  poll();`;

/** Starts the peak resident memory (VmHWM) of the window's web processes again from what they hold now. */
function resetWebProcessPeak(): boolean {
  let all = true;
  for (const pid of app!.webProcessIds()) {
    try {
      writeFileSync(`/proc/${pid}/clear_refs`, '5');
    } catch {
      all = false;
    }
  }
  return all;
}

it('tower dump in the window: LAC network graph drawn, settled, longest block, memory', async () => {
  if (!TOWER_RECORDS) return;
  app = await startDesktop();
  const ready = 'document.readyState === "complete" && document.querySelector("[data-section=lac]")';
  await app.waitFor(ready);
  await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__old = true; location.reload();`, []);
  await new Promise((r) => setTimeout(r, 500));
  await app.waitFor(`!window.__old && ${ready}`);
  await app.exec('document.querySelector("[data-section=lac] .sidebar-section-head").click();');
  const dropAt = Date.now();
  await dropInWindow(app, zoneOf('lac'), [fileOf('tower_dump.xlsx', towerDumpWorkbook(TOWER_RECORDS).toString('base64'))]);
  await app.waitFor('document.querySelector("[data-upload-panel=lac] .upload-progress-item[data-status=success]")', 900_000);
  const imported = (Date.now() - dropAt) / 1000;
  await new Promise((r) => setTimeout(r, 3000));
  const lifePeak = webProcessMB('VmHWM');
  const residentBefore = webProcessMB('VmRSS');
  const reset = resetWebProcessPeak();
  // Sampled as well, where the peak cannot be started again.
  let sampled = residentBefore;
  const timeline: number[] = [];
  const sampler = setInterval(() => {
    const now = webProcessMB('VmRSS');
    sampled = Math.max(sampled, now);
    timeline.push(Math.round(now));
  }, 200);
  type Result = { drawn: number; settled: number; longest: number; blocks: string[]; marks: string[]; renderer: string | null; drawsOn: string | null; counts: string };
  let r: Result;
  try {
    r = await run<Result>(OPEN_TOWER, WAIT_MS);
  } finally {
    clearInterval(sampler);
  }
  const peak = reset ? Math.max(webProcessMB('VmHWM'), sampled) : sampled;
  if (SHOT) await shoot(`${SHOT}/tower_dump_window.png`);
  // The settled graph dragged about: the last picture moves with the pointer while the next is drawn in steps.
  const pan = stats(await run<number[]>(PAN, PAN_MS));
  console.log(`marks: ${r.marks.join(' ')}`);
  console.log(`blocks over 100 ms (start+length, ms from the click; view state): ${r.blocks.join(', ') || 'none'}`);
  console.log(`web process resident memory each second from the click, MB: ${timeline.filter((_, i) => i % 5 === 4).join(' ')}`);
  console.log(
    `tower dump of ${TOWER_RECORDS} records (imported in ${imported.toFixed(1)} s), ${r.counts}, drawn by ${r.renderer} on the ${r.drawsOn}: ` +
      `drawn ${(r.drawn / 1000).toFixed(2)} s (goal 10 s), settled ${(r.settled / 1000).toFixed(2)} s (goal 30 s), ` +
      `longest block ${r.longest.toFixed(0)} ms (goal 200 ms), web process peak ${peak.toFixed(0)} MB from the click ` +
      `(${residentBefore.toFixed(0)} MB before it, ${lifePeak.toFixed(0)} MB at most during the import; goal under 1,500 MB); ` +
      `then dragged: ${pan.fps.toFixed(1)} frames/s over ${pan.frames} frames, gaps median ${pan.median.toFixed(0)} ms, 90th ${pan.p90.toFixed(0)} ms, worst ${pan.worst.toFixed(0)} ms`,
  );
  await app.close();
  app = null;
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { lacCellId, loadTowerDatabaseFromAssets, type TowerRecord } from './towerDatabase';
import { buildTowerIndex, lookupTower, type TowerIndex } from './towerIndex';
import { loadTowerDatabaseInBackground, type IndexedTowers } from './towerLoadClient';
import type { TowerLoadRequest } from './towerLoadJob';
import { fakeTowerWorker } from './testing/towerWorkers';
import { towerArray, type TowerList } from './towerList';

const PAGE = 'kestrium://app/index.html';
const BASE = 'kestrium://app/tower-database/';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function fakeFetch(files: Record<string, string>) {
  return vi.fn(async (url: string) => {
    if (url.endsWith('throws.json')) throw new Error('connection reset');
    const body = files[url];
    return body === undefined ? new Response('missing', { status: 404 }) : new Response(body, { status: 200 });
  });
}

// LAC and cell texts a real plan holds beside plain numbers.
const LACS = ['1200', '01200', ' 1200 ', '0', '00', '9512', 'A12', '12-3', '-5', '1200.0', '999999999', '1000000000', '65535', '1-2'];
const CELLS = ['45', '045', '117780241', '2-3', '0', '4294967296', '3', '-0', 'x', '4.5', '987654321', ' 7 ', '3-'];

/** Three files of generated rows: awkward keys, ECI and full/short cells, duplicates within and across files. */
function generatedFiles() {
  let seed = 17;
  const rand = (k: number) => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * k);
  };
  const row = (i: number) => {
    const lac = rand(3) ? String(1000 + rand(40)) : LACS[rand(LACS.length)];
    const cell = rand(3) ? String(rand(3000)) : CELLS[rand(CELLS.length)];
    const r: Record<string, unknown> = { LAC: lac, CELLID: cell, LATITUDE: `${23 + rand(100) / 100}`, LONGITUDE: rand(9) ? 90.25 : '90,5' };
    if (rand(4) === 0) r.EnodeID = String(rand(900));
    if (rand(6) === 0) r.CellID = `5${cell}`;
    if (rand(3)) r.ADDRESS = rand(5) ? `Road ${i}, "Ward" ${rand(9)}` : ' "quoted" ';
    if (rand(2)) r.operator = ['GP', 'Robi', 'BL'][rand(3)];
    if (rand(2)) r.technology = ['2G', '4G'][rand(2)];
    if (rand(40) === 0) r.LATITUDE = 'n/a';
    return r;
  };
  const a = Array.from({ length: 1500 }, (_, i) => row(i));
  const b = Array.from({ length: 1500 }, (_, i) => row(i));
  // The third file repeats rows of both with new addresses, which the first-key rule drops.
  const c = [...a.slice(0, 300), ...b.slice(700, 900)].map((r) => ({ ...r, ADDRESS: 'later copy' }));
  return {
    [`${BASE}manifest.json`]: JSON.stringify({ operators: { GP: ['a.json', 'b.json'], BL: ['c.json'] } }),
    [`${BASE}a.json`]: JSON.stringify(a),
    [`${BASE}b.json`]: JSON.stringify({ towers: b }),
    [`${BASE}c.json`]: JSON.stringify(c),
  };
}

/** Ids carry the time a file was read; the rest must match exactly. */
const unstamped = (towers: TowerList) => towerArray(towers).map((t) => ({ ...t, id: t.id.replace(/^tower_json_\d+_/, 'tower_json_') }));

const onWorkers = (files: Record<string, string>, readers: number) =>
  loadTowerDatabaseInBackground({ fetch: fakeFetch(files), pageUrl: PAGE, yieldToUi: async () => {}, createWorker: () => fakeTowerWorker(), readers });

const onThread = (files: Record<string, string>) => loadTowerDatabaseFromAssets({ fetch: fakeFetch(files), pageUrl: PAGE, yieldToUi: async () => {} });

function expectSameAnswers(index: TowerIndex, straight: TowerIndex, towers: TowerRecord[]) {
  expect(index.size).toBe(straight.size);
  const probes: Array<[unknown, unknown]> = [[1200, 45], [' 01200', '045 '], [undefined, '3'], ['', '1'], [9512, 4.5]];
  for (const t of towers) probes.push([t.lac, t.ci], [` 0${t.lac}`, `00${t.ci}`], [t.lac, `${t.ci}9`]);
  for (const l of LACS) for (const c of CELLS) probes.push([l, c]);
  for (const [l, c] of probes) {
    expect(lookupTower(index, l, c)?.id, `${l}|${c}`).toBe(lookupTower(straight, l, c)?.id);
    expect(index.getExact(String(l), String(c))?.id, `${l}|${c}`).toBe(straight.getExact(String(l), String(c))?.id);
    expect(index.getPair(String(l), String(c))?.id, `${l}|${c}`).toBe(straight.getPair(String(l), String(c))?.id);
  }
  for (const t of towers) expect(index.get(lacCellId(t))?.id).toBe(straight.get(lacCellId(t))?.id);
}

describe('tower load on workers', () => {
  it.each([1, 3])('gives the list and index of the load on this thread (%i reading workers)', async (readers) => {
    const files = generatedFiles();
    const thread = await onThread(files);
    const loaded = (await onWorkers(files, readers)) as IndexedTowers;
    expect(Array.isArray(loaded)).toBe(false);
    expect(loaded.towers.length).toBeGreaterThan(2500);
    expect(unstamped(loaded.towers)).toEqual(unstamped(thread));
    // The third file only repeats keys: nothing of it is kept.
    expect(towerArray(loaded.towers).some((t) => t.address === 'later copy')).toBe(false);
    // The straightforward index over the same list answers every probe alike.
    expect(loaded.index.towers).toBe(loaded.towers);
    expectSameAnswers(loaded.index, buildTowerIndex(towerArray(loaded.towers)), towerArray(loaded.towers));
  });

  it.each([
    ['on workers', (files: Record<string, string>) => onWorkers(files, 2)],
    ['on this thread', onThread],
  ])('reports a corrupt or unreachable file by name and keeps the towers of the others in order (%s)', async (_how, load) => {
    const rows = (lac: string) => JSON.stringify([1, 2].map((ci) => ({ LAC: lac, CI: String(ci), LATITUDE: '23.5', LONGITUDE: '90.5' })));
    const files = {
      [`${BASE}manifest.json`]: JSON.stringify({ files: ['good.json', 'corrupt.json', 'missing.json', 'throws.json', 'later.json'] }),
      [`${BASE}good.json`]: rows('100'),
      [`${BASE}corrupt.json`]: '[{"LAC": "7", "CI": "1", "LATITUDE": 23.5,,]',
      [`${BASE}later.json`]: rows('200'),
    };
    const loaded = await load(files);
    const towers = Array.isArray(loaded) ? loaded : loaded.towers;
    expect(towerArray(towers).map(lacCellId)).toEqual(['100-1', '100-2', '200-1', '200-2']);
    expect(console.warn).toHaveBeenCalledWith('⚠️ Invalid JSON in corrupt.json:', expect.stringMatching(/JSON/));
    expect(console.warn).toHaveBeenCalledWith('⚠️ File not found or error: missing.json (status 404)');
    expect(console.error).toHaveBeenCalledWith('❌ Failed to load throws.json:', expect.any(Error));
    expect(console.log).toHaveBeenCalledWith('✅ Loaded 4 unique towers from 2 file(s): good.json, later.json');
  });

  it.each([
    ['a worker that cannot start', () => fakeTowerWorker({ reply: () => 'crash' })],
    ['a merge that fails', () => fakeTowerWorker({ reply: (r) => (r.type === 'merge' ? { type: 'failed', message: 'RangeError: Array buffer allocation failed' } : undefined) })],
  ])('falls back to this thread after %s, with the same towers', async (_case, createWorker) => {
    const files = generatedFiles();
    const loaded = await loadTowerDatabaseInBackground({ fetch: fakeFetch(files), pageUrl: PAGE, yieldToUi: async () => {}, createWorker, readers: 2 });
    expect(Array.isArray(loaded)).toBe(true);
    expect(unstamped(loaded as TowerRecord[])).toEqual(unstamped(await onThread(files)));
    expect(console.warn).toHaveBeenCalledWith('⚠️ Tower database worker failed; reading the files on this thread:', expect.any(String));
  });

  it('reads on this thread where no worker starts, and gives an empty list without files', async () => {
    const files = generatedFiles();
    const loaded = await loadTowerDatabaseInBackground({ fetch: fakeFetch(files), pageUrl: PAGE, yieldToUi: async () => {}, createWorker: () => null });
    expect(unstamped(loaded as TowerRecord[])).toEqual(unstamped(await onThread(files)));
    const none = (await onWorkers({}, 2)) as IndexedTowers;
    expect(none.towers.length).toBe(0);
    expect(none.index.size).toBe(0);
    expect(console.warn).toHaveBeenCalledWith('⚠️ No Tower Database JSON files found in public/tower-database folder');
  });
});

describe('a load whose owner is gone', () => {
  type Stage = 'start' | 'manifest' | 'file' | 'slices' | TowerLoadRequest['type'];
  /**
   * A load of the generated files that aborts at `stage`: a request of the
   * manifest or of the second file, the second turn it gives the window, or
   * the first message of that type to a worker, which then stays busy with it
   * and never answers. Counts what happens after the abort.
   */
  function endedLoad(how: 'on workers' | 'on this thread', stage: Stage) {
    const files: Record<string, string> = generatedFiles();
    const controller = new AbortController();
    const workers: Array<{ ended: boolean }> = [];
    const late = { requests: 0, messages: 0 };
    const logCalls = () => [console.log, console.warn, console.error].reduce((n, f) => n + vi.mocked(f).mock.calls.length, 0);
    let logsAtAbort = 0;
    const abort = () => {
      logsAtAbort = logCalls();
      controller.abort();
    };
    if (stage === 'start') abort();
    const fetch = vi.fn(async (url: string, init?: { signal?: AbortSignal }) => {
      if (controller.signal.aborted) late.requests++;
      if ((stage === 'manifest' && url.endsWith('manifest.json')) || (stage === 'file' && url.endsWith('b.json'))) abort();
      init?.signal?.throwIfAborted();
      const body = files[url];
      return body === undefined ? new Response('missing', { status: 404 }) : new Response(body);
    });
    const createWorker = () => {
      const worker = fakeTowerWorker();
      const seen = { ended: false };
      workers.push(seen);
      const post = worker.postMessage.bind(worker);
      worker.postMessage = ((message: TowerLoadRequest, transfer: Transferable[] = []) => {
        if (controller.signal.aborted) late.messages++;
        if (message.type === stage && !controller.signal.aborted) abort();
        else post(message, transfer);
      }) as Worker['postMessage'];
      const terminate = worker.terminate.bind(worker);
      worker.terminate = () => {
        seen.ended = true;
        terminate();
      };
      return worker;
    };
    let turns = 0;
    const yieldToUi = () => {
      if (++turns === 2 && stage === 'slices') abort();
      return new Promise<void>((r) => setTimeout(r, 0));
    };
    const options = { fetch, pageUrl: PAGE, signal: controller.signal, yieldToUi };
    const load = how === 'on workers'
      ? loadTowerDatabaseInBackground({ ...options, createWorker, readers: 2 })
      : loadTowerDatabaseFromAssets(options);
    return { load, fetch, workers, late, lateLogs: () => logCalls() - logsAtAbort, signal: controller.signal };
  }

  it.each<['on workers' | 'on this thread', Stage]>([
    ['on workers', 'start'],
    ['on workers', 'manifest'],
    ['on workers', 'file'],
    ['on workers', 'slices'],
    ['on workers', 'read'],
    ['on workers', 'merge'],
    ['on workers', 'finish'],
    ['on this thread', 'manifest'],
    ['on this thread', 'file'],
    ['on this thread', 'slices'],
  ])('%s, ended at the %s: stops there, ends its workers and logs nothing', async (how, stage) => {
    const ended = endedLoad(how, stage);
    await expect(ended.load).rejects.toMatchObject({ name: 'AbortError' });
    // A few more turns: nothing of the load is still running.
    for (let k = 0; k < 20; k++) await new Promise((r) => setTimeout(r, 0));
    expect(ended.signal.aborted).toBe(true);
    expect(ended.late).toEqual({ requests: 0, messages: 0 });
    expect(ended.lateLogs()).toBe(0);
    expect(ended.workers.every((w) => w.ended)).toBe(true);
    // Every request carried the signal, so the page cancels what is in flight.
    for (const [, init] of ended.fetch.mock.calls) expect(init?.signal).toBe(ended.signal);
  });
});

// The tower-load module workers as Vite bundles them, run in Chromium on the
// demo tower database: the page loads it on the workers and on its own
// thread and compares the two.
import { cpSync, existsSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { buildScriptPage } from './scriptPage';

const ui = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const towers = resolve(ui, '..', 'tower-database');
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  if (!existsSync(join(towers, 'manifest.json'))) throw new Error('tower-database/ is empty: run scripts/gen-demo-data first');
  const piece = (f: string) => JSON.stringify(join(ui, 'towers', f));
  const page = await buildScriptPage('kestrium-towers-e2e-',
    `import { loadTowerDatabaseInBackground } from ${piece('towerLoadClient.ts')};
     import { loadTowerDatabaseFromAssets, lacCellId } from ${piece('towerDatabase.ts')};
     import { buildTowerIndex, lookupTower } from ${piece('towerIndex.ts')};
     import { towerArray } from ${piece('towerList.ts')};
     const warnings: string[] = [];
     const warn = console.warn.bind(console);
     console.warn = (...args: unknown[]) => { warnings.push(args.map(String).join(' ')); warn(...args); };
     const unstamped = (list: any[]) => JSON.stringify(list.map((t) => ({ ...t, id: t.id.replace(/^tower_json_\\d+_/, '') })));
     (window as any).compare = async () => {
       const loaded = await loadTowerDatabaseInBackground();
       if (Array.isArray(loaded)) return { onWorkers: false, warnings };
       const thread = await loadTowerDatabaseFromAssets();
       const straight = buildTowerIndex(thread);
       let sameLookups = true;
       for (let i = 0; i < thread.length; i += 7) {
         const t = thread[i];
         for (const [l, c] of [[t.lac, t.ci], [' 0' + t.lac, t.ci + ' '], [t.lac, t.ci + '0']]) {
           if (lookupTower(loaded.index, l, c)?.id.replace(/^tower_json_\\d+_/, '') !== lookupTower(straight, l, c)?.id.replace(/^tower_json_\\d+_/, '')) sameLookups = false;
         }
         if (!loaded.index.get(lacCellId(t))) sameLookups = false;
       }
       return {
         onWorkers: true,
         count: loaded.towers.length,
         threadCount: thread.length,
         keys: loaded.index.size,
         threadKeys: straight.size,
         sameList: unstamped(towerArray(loaded.towers)) === unstamped(thread),
         sameLookups,
         warnings,
       };
     };`,
  );
  work = page.work;
  cpSync(towers, join(work, 'dist', 'tower-database'), { recursive: true });
  session = await startBrowser({ distDir: page.dist });
}, 120_000);

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('tower database load on module workers in Chromium', () => {
  it('loads the demo tower database on the workers with the list and answers of the load on the page thread', async () => {
    const answer = (await session.page.evaluate(() => (window as any).compare())) as Record<string, unknown>;
    expect(answer.warnings).toEqual([]);
    expect(answer.onWorkers).toBe(true);
    expect(answer.count).toBeGreaterThan(50_000);
    expect(answer.count).toBe(answer.threadCount);
    expect(answer.keys).toBe(answer.threadKeys);
    expect(answer.sameList).toBe(true);
    expect(answer.sameLookups).toBe(true);
    expect(session.pageErrors).toEqual([]);
  }, 120_000);
});

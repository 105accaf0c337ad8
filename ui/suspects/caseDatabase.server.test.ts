// @vitest-environment jsdom
// The case stores against a real PostgreSQL server: desks are the host's
// database commands, one process each (testing/hostPipe.ts). Skipped where
// the host is not built or PostgreSQL is not installed.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { HostCaseList } from './hostCaseList';
import { caseFileTable, watchlistTable } from './hostTables';
import { createPendingQueue } from './pendingWrites';
import { completeNewFile } from './investigationFiles';
import { moveKeptCaseData } from './caseDataMove';
import { findPipeBinary, postgresInstalled, startCluster, startDesk, type Desk, type TestCluster } from './testing/hostPipe';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import type { InvestigationFile } from '../records/investigationFileTypes';

const binary = findPipeBinary();
const g = globalThis as Record<string, unknown>;

describe.skipIf(!binary || !postgresInstalled())('case stores on a real server', () => {
  let cluster: TestCluster;
  const desks: Desk[] = [];
  const lists: { stop(): void }[] = [];

  beforeAll(() => {
    cluster = startCluster();
  }, 180_000);
  afterAll(async () => {
    for (const l of lists) l.stop();
    for (const d of desks) await d.close();
    delete g.__KESTRIUM__;
    cluster?.remove();
  }, 120_000);
  beforeEach(() => localStorage.clear());

  async function desk(name: string, onServer = true) {
    const d = startDesk(binary!, cluster.password);
    desks.push(d);
    if (onServer) await d.useServer(cluster);
    const queue = createPendingQueue(`queue-${name}`);
    const watch = new HostCaseList<WatchlistSuspect>(watchlistTable, async () => d.invoke, { pollMs: 0, queue });
    const files = new HostCaseList<InvestigationFile>(caseFileTable, async () => d.invoke, { pollMs: 0, queue });
    lists.push(watch, files);
    return { d, watch, files };
  }

  it('two desks saving one case file at once: one save is written, the other is shown the conflict, nothing is lost', async () => {
    const one = await desk('one');
    const two = await desk('two');
    const file = completeNewFile({ caseName: 'Two desks', summary: 'start' });
    await one.files.start();
    await one.files.add(file);
    await two.files.start();
    expect(two.files.getItems().map((f) => f.caseName)).toContain('Two desks');

    const results = await Promise.allSettled([
      one.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'desk one' })),
      two.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'desk two' })),
    ]);
    expect(results.map((r) => r.status).sort()).toEqual(['fulfilled', 'rejected']);
    const won = results.findIndex((r) => r.status === 'fulfilled');
    const loser = won === 0 ? two : one;
    const [winText, loseText] = won === 0 ? ['desk one', 'desk two'] : ['desk two', 'desk one'];
    expect(String((results[1 - won] as PromiseRejectedResult).reason.message)).toMatch(
      /^Not saved: Update investigation file failed: changed by \S+ at \S+; reload it$/,
    );
    const stored = (await one.d.invoke<{ id: string; document: InvestigationFile }[]>('db_get_investigation_files', { withVersions: true })).find(
      (r) => r.id === file.id,
    )!;
    expect(stored.document.summary).toBe(winText);
    const held = loser.files.getStatus().pending;
    expect(held.map((p) => p.state?.why)).toEqual(['conflict']);
    expect(((held[0] as { item?: InvestigationFile }).item)!.summary).toBe(loseText);
    expect(((held[0].state as { theirs: { item: InvestigationFile } }).theirs.item).summary).toBe(winText);

    // Saved over it knowingly: the loser's version is written on top of the one it has seen.
    await loser.files.resolve(held[0].seq, 'mine');
    const after = (await one.d.invoke<{ id: string; document: InvestigationFile }[]>('db_get_investigation_files', { withVersions: true })).find(
      (r) => r.id === file.id,
    )!;
    expect(after.document.summary).toBe(loseText);
  }, 60_000);

  it('the server stopped mid-work and started again: every acknowledged write is there, the waiting ones are written', async () => {
    const one = await desk('stopping');
    await one.watch.start();
    await one.files.start();
    const acked = [
      { id: crypto.randomUUID(), name: 'Acknowledged one', msisdns: ['01711000001'], imeis: [], createdAt: '' },
      { id: crypto.randomUUID(), name: 'Acknowledged two', msisdns: [], imeis: ['356789012345678'], createdAt: '' },
    ];
    for (const s of acked) await one.watch.add(s);
    const file = completeNewFile({ caseName: 'Before the stop' });
    await one.files.add(file);

    cluster.pause();
    try {
      const typed = { id: crypto.randomUUID(), name: 'Typed while stopped', msisdns: ['01811000002'], imeis: [], createdAt: '' };
      await expect(one.watch.add(typed)).rejects.toThrow(/^Not saved: the case database does not answer \([\s\S]+\)\. Your change is kept here and will be saved when it answers\.$/);
      await expect(one.files.applyUpdate(file.id, (f) => ({ ...f, status: 'Closed' }))).rejects.toThrow('Not saved: the case database does not answer');
      expect(one.watch.getStatus().pending.map((p) => p.id)).toEqual([typed.id]);
      expect(one.watch.getItems().map((s) => s.name)).toContain('Typed while stopped');

      // The profiler's search waits in the same queue.
      g.__KESTRIUM__ = { invoke: one.d.invoke, event: {}, app: {} };
      const history = await import('./entityProfilerHistory');
      await history.recordSearch([], '01711999999');
      expect(history.historyNotice()).toMatch(/^Not saved: the case database does not answer \([\s\S]+\)\. Your search history is kept here/);
    } finally {
      cluster.resume();
    }
    await one.watch.sync();
    await one.files.sync();
    expect(one.watch.getStatus()).toMatchObject({ notice: null, pending: [] });
    const history = await import('./entityProfilerHistory');
    expect(await history.flushSearchHistory()).toBe(true);
    expect(history.historyNotice()).toBeNull();

    // A desk that starts now reads everything from the server.
    const fresh = await desk('reader');
    const names = (await fresh.d.invoke<{ name: string }[]>('db_get_watchlist')).map((r) => r.name);
    expect(names).toEqual(expect.arrayContaining(['Acknowledged one', 'Acknowledged two', 'Typed while stopped']));
    const files = await fresh.d.invoke<InvestigationFile[]>('db_get_investigation_files');
    expect(files.find((f) => f.id === file.id)?.status).toBe('Closed');
    expect(await fresh.d.invoke<string[]>('db_get_entity_profiler_history')).toContain('01711999999');
  }, 120_000);

  it('what a desk kept in local storage moves into its file once, and the move to the server counts the rows it copied', async () => {
    const mover = await desk('mover', false);
    const own = [
      { id: crypto.randomUUID(), name: 'Local one', msisdns: ['01711000011'], imeis: [], createdAt: '2026-01-01T00:00:00.000Z' },
      { id: crypto.randomUUID(), name: 'Local two', msisdns: [], imeis: [], createdAt: '2026-01-02T00:00:00.000Z' },
    ];
    localStorage.setItem('suspectWatchlist', JSON.stringify([...own, { id: crypto.randomUUID(), name: 'A colleague', msisdns: [], imeis: [], createdAt: 'x', isOwner: false }]));
    localStorage.setItem('investigationFiles', JSON.stringify([completeNewFile({ caseName: 'Local case' })]));
    expect(await moveKeptCaseData(mover.d.invoke, 'local')).toEqual({ watchlist: 2, caseFiles: 1, migrated: 3 });
    expect(await moveKeptCaseData(mover.d.invoke, 'local')).toBeNull();

    await mover.d.invoke('db_set_server_config', { host: cluster.host, port: cluster.port, database: 'postgres', user: cluster.user });
    const moved = await mover.d.invoke<{ watchlist: { copied: number }; investigationFiles: { copied: number } }>('db_move_to_server');
    expect([moved.watchlist.copied, moved.investigationFiles.copied]).toEqual([2, 1]);
    const names = (await mover.d.invoke<{ name: string }[]>('db_get_watchlist')).map((r) => r.name);
    expect(names).toEqual(expect.arrayContaining(['Local one', 'Local two']));
    expect(names).not.toContain('A colleague');
  }, 60_000);
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { waitFor } from '@testing-library/react';
import { HostCaseList, NotSavedError } from './hostCaseList';
import { caseFileTable, watchlistTable } from './hostTables';
import { createPendingQueue } from './pendingWrites';
import { completeNewFile } from './investigationFiles';
import { fakeCaseDatabase, STOPPED } from './testing/fakeCaseDatabase';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import type { InvestigationFile } from '../records/investigationFileTypes';

const NOT_SAVED = `Not saved: the case database does not answer (${STOPPED}). Your change is kept here and will be saved when it answers.`;

const lists: { stop(): void }[] = [];
function deskLists(db: ReturnType<typeof fakeCaseDatabase>, writer: string, pollMs = 0) {
  // Each desk has its own window, so its own queue.
  const queue = createPendingQueue(`queue-${writer}`);
  const invoke = db.desk(writer);
  const watch = new HostCaseList<WatchlistSuspect>(watchlistTable, async () => invoke, { pollMs, queue });
  const files = new HostCaseList<InvestigationFile>(caseFileTable, async () => invoke, { pollMs, queue });
  lists.push(watch, files);
  return { watch, files, queue };
}

const suspect = (id: string, name: string): WatchlistSuspect => ({ id, name, msisdns: ['01711111111'], imeis: [], createdAt: 'local' });

beforeEach(() => localStorage.clear());
afterEach(() => {
  for (const l of lists.splice(0)) l.stop();
});

describe('case lists on the host database', () => {
  it('keep their records through the database commands, in the records\' own shapes', async () => {
    const db = fakeCaseDatabase();
    const { watch, files } = deskLists(db, 'rahman@desk-3');
    await Promise.all([watch.start(), files.start()]);
    await watch.add({ ...suspect('s1', 'Karim'), notes: 'seen at the market' });
    const file = completeNewFile({ caseName: 'Dhaka fraud ring' });
    await files.add(file);
    expect(db.watchlist.get('s1')).toMatchObject({ name: 'Karim', msisdns: ['01711111111'], notes: 'seen at the market' });
    expect(db.cases.get(file.id)!.document).toMatchObject({ caseName: 'Dhaka fraud ring', status: 'Open' });
    expect(db.cases.get(file.id)!.document).not.toHaveProperty('isOwner');
    expect(watch.getItems()).toEqual([{ id: 's1', name: 'Karim', msisdns: ['01711111111'], imeis: [], notes: 'seen at the market', createdAt: expect.any(String) }]);
    await watch.applyUpdate('s1', (s) => ({ ...s, name: 'Karim Uddin' }));
    expect(db.watchlist.get('s1')!.name).toBe('Karim Uddin');
    expect(await watch.remove('s1')).toBe(true);
    expect(db.watchlist.size).toBe(0);
    expect(watch.getStatus()).toEqual({ notice: null, readOnlyReason: null, pending: [] });
  });

  it('with the database stopped mid-work: nothing is acknowledged, every change waits visibly and is written once it answers', async () => {
    const db = fakeCaseDatabase();
    const { watch, files, queue } = deskLists(db, 'rahman@desk-3');
    await Promise.all([watch.start(), files.start()]);
    await watch.add(suspect('a', 'Acknowledged'));
    const kept = completeNewFile({ caseName: 'Kept case' });
    await files.add(kept);

    db.stop();
    await expect(watch.add(suspect('b', 'Typed while down'))).rejects.toThrow(new NotSavedError(NOT_SAVED));
    await expect(watch.applyUpdate('a', (s) => ({ ...s, name: 'Renamed while down' }))).rejects.toThrow(NOT_SAVED);
    await expect(files.applyUpdate(kept.id, (f) => ({ ...f, status: 'Closed' }))).rejects.toThrow(NOT_SAVED);
    // A second edit of the same entry joins the change that waits.
    await expect(watch.applyUpdate('a', (s) => ({ ...s, notes: 'and a note' }))).rejects.toThrow(NOT_SAVED);
    await expect(watch.add(suspect('c', 'Added then deleted'))).rejects.toThrow(NOT_SAVED);
    expect(await watch.remove('c')).toBe(true);

    // Shown at once, said so, and the queue visible; the store still holds what it acknowledged.
    expect(watch.getItems().map((s) => [s.id, s.name, s.notes])).toEqual([
      ['a', 'Renamed while down', 'and a note'],
      ['b', 'Typed while down', undefined],
    ]);
    expect(watch.getStatus().notice).toBe(NOT_SAVED);
    expect(watch.getStatus().pending.map((p) => [p.kind, p.id])).toEqual([['add', 'b'], ['update', 'a']]);
    expect(files.getStatus().pending.map((p) => [p.kind, p.id])).toEqual([['update', kept.id]]);
    expect(db.watchlist.get('a')!.name).toBe('Acknowledged');
    expect(db.watchlist.has('b')).toBe(false);

    // A reload while down: the waiting changes are still there.
    const again = new HostCaseList<WatchlistSuspect>(watchlistTable, async () => db.desk('rahman@desk-3'), { pollMs: 0, queue });
    lists.push(again);
    await again.start();
    expect(again.getItems().map((s) => s.id).sort()).toEqual(['a', 'b']);
    expect(again.getStatus().notice).toBe(NOT_SAVED);

    db.startAgain();
    await Promise.all([again.sync(), files.sync()]);
    expect([...db.watchlist.values()].map((r) => [r.id, r.name, r.notes])).toEqual([
      ['a', 'Renamed while down', 'and a note'],
      ['b', 'Typed while down', null],
    ]);
    expect(db.cases.get(kept.id)!.document.status).toBe('Closed');
    expect(again.getStatus()).toEqual({ notice: null, readOnlyReason: null, pending: [] });
    expect(files.getStatus().pending).toEqual([]);
    expect(localStorage.getItem('queue-rahman@desk-3')).toBeNull();
  });

  it('two desks saving one case file at once: one is written, the other gets the conflict with both versions, nothing overwritten', async () => {
    const db = fakeCaseDatabase();
    const one = deskLists(db, 'rahman@desk-3');
    const two = deskLists(db, 'karim@desk-7');
    const file = completeNewFile({ caseName: 'Shared case', summary: 'start' });
    await one.files.start();
    await one.files.add(file);
    await two.files.start();

    const results = await Promise.allSettled([
      one.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'from desk 3' })),
      two.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'from desk 7' })),
    ]);
    const won = results.findIndex((r) => r.status === 'fulfilled');
    expect(results.map((r) => r.status).sort()).toEqual(['fulfilled', 'rejected']);
    const [winner, loser] = won === 0 ? [one, two] : [two, one];
    const [winText, loseText] = won === 0 ? ['from desk 3', 'from desk 7'] : ['from desk 7', 'from desk 3'];
    const winWriter = won === 0 ? 'rahman@desk-3' : 'karim@desk-7';
    const rejected = results[1 - won] as PromiseRejectedResult;
    expect(String(rejected.reason.message)).toMatch(new RegExp(`^Not saved: Update investigation file failed: changed by ${winWriter} at \\S+; reload it$`));

    // The store holds the winner's save; the loser's stays with it, both versions side by side.
    expect(db.cases.get(file.id)!.document.summary).toBe(winText);
    const held = loser.files.getStatus().pending;
    expect(held).toHaveLength(1);
    expect(held[0].state).toMatchObject({ why: 'conflict' });
    expect(((held[0] as { item?: unknown }).item as InvestigationFile).summary).toBe(loseText);
    expect(((held[0].state as { theirs: { item: InvestigationFile } }).theirs.item).summary).toBe(winText);
    expect(loser.files.getItems()[0].summary).toBe(winText);
    expect(winner.files.getStatus().pending).toEqual([]);

    // Seen, the loser may keep the saved version ...
    await loser.files.resolve(held[0].seq, 'theirs');
    expect(loser.files.getStatus().pending).toEqual([]);
    expect(db.cases.get(file.id)!.document.summary).toBe(winText);
    // ... or, after another clash, save theirs over it knowingly.
    await winner.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'second round' }));
    await expect(loser.files.applyUpdate(file.id, (f) => ({ ...f, summary: 'mine after all' }))).rejects.toThrow('changed by');
    await loser.files.resolve(loser.files.getStatus().pending[0].seq, 'mine');
    expect(db.cases.get(file.id)!.document.summary).toBe('mine after all');
    expect(loser.files.getStatus().pending).toEqual([]);
  });

  it('an open window sees another desk\'s work within a few reads', async () => {
    const db = fakeCaseDatabase();
    const one = deskLists(db, 'rahman@desk-3');
    const two = deskLists(db, 'karim@desk-7', 20);
    await Promise.all([one.watch.start(), two.watch.start()]);
    await one.watch.add(suspect('n', 'New on desk 3'));
    await waitFor(() => expect(two.watch.getItems().map((s) => s.name)).toEqual(['New on desk 3']));
    await one.watch.remove('n');
    await waitFor(() => expect(two.watch.getItems()).toEqual([]));
    // Reads that find nothing new draw nothing again.
    const seen = two.watch.getItems();
    let drawn = 0;
    const off = two.watch.subscribe(() => drawn++);
    await two.watch.sync();
    await two.watch.sync();
    off();
    expect(drawn).toBe(0);
    expect(two.watch.getItems()).toBe(seen);
  });

  it('a role without write rights: the entries turn read-only with the reason, the refused change is kept until discarded', async () => {
    const db = fakeCaseDatabase();
    const { files } = deskLists(db, 'guest@desk-9');
    const file = completeNewFile({ caseName: 'Read only' });
    await files.start();
    await files.add(file);
    db.refuseWrites();
    await expect(files.applyUpdate(file.id, (f) => ({ ...f, status: 'Cold' }))).rejects.toThrow(/^Read-only here: the case database does not let this desk change it \(db_update_investigation_file failed: permission denied for table investigation_files\)/);
    const status = files.getStatus();
    expect(status.readOnlyReason).toContain('grant this desk\'s role INSERT, UPDATE and DELETE');
    expect(files.getItems()[0]).toMatchObject({ status: 'Open', isOwner: false });
    expect(status.pending[0].state).toMatchObject({ why: 'refused' });
    files.discard(status.pending[0].seq);
    expect(files.getStatus().readOnlyReason).toBeNull();
    expect(files.getItems()[0].isOwner).toBeUndefined();
  });
});

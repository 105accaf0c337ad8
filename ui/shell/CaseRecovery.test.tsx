// @vitest-environment jsdom
// The banner's Stop button, pressed while a restore reads its first of
// several kept files: that file still comes in, the ones after it do not
// reach their stores and are forgotten, the banner says how many were left
// out, and nothing is read or kept running afterwards.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mockFetch } from '../base/testing/fetchGuard';
import { towerFilesAnswer } from '../towers/testing/towerFiles';
import { setCaseKeeperForTests, type CaseKeeper, type KeptFile } from '../records/caseKeeper';
import { useCDRContext } from '../cdr';
import { useSMSContext } from '../sms';
import { AppProviders } from './AppProviders';
import { CaseRecovery, RESTORE_MARK_KEY, stoppedText } from './CaseRecovery';

const smsCsv = (n: number) =>
  `Timestamp,A Party,B Party,Direction,Message Content\n2025-01-05 10:0${n}:00,0171100011${n},01811000222,SMSMO,text ${n}\n`;

const kept = (key: number, panel: string, name: string): KeptFile => ({
  key, panel, name, type: 'text/csv', lastModified: 0, sourceName: name, fileId: null, selected: false,
  drop: null, removedRows: [], lost: null, cleared: false,
});

/** A keeper in memory whose reads wait until the test lets each one go. */
function heldKeeper(files: readonly KeptFile[], bytes: ReadonlyMap<number, string>) {
  const rows = new Map(files.map((k) => [k.key, { ...k }]));
  const reads: { key: number; release: () => void }[] = [];
  const calls: string[] = [];
  const keeper: CaseKeeper = {
    keep: async () => ({ ok: false, key: null, error: 'not in this test' }),
    forget: async (key) => {
      calls.push(`forget ${key}`);
      rows.delete(key);
    },
    forgetPanel: async () => {},
    keepCleared: async () => {},
    update: async (key, patch) => {
      calls.push(`update ${key}`);
      const row = rows.get(key);
      if (row) Object.assign(row, patch);
    },
    list: async () => {
      calls.push('list');
      return [...rows.values()].map((k) => ({ ...k }));
    },
    read: (key) => {
      calls.push(`read ${key}`);
      return new Promise<Blob | null>((resolve) => {
        reads.push({ key, release: () => resolve(new Blob([bytes.get(key) ?? ''], { type: 'text/csv' })) });
      });
    },
    clear: async () => {},
  };
  return { keeper, rows, reads, calls };
}

/** What the stores hold, as the views see it. */
const seen: { sms: string[]; cdr: string[] } = { sms: [], cdr: [] };
function StoreProbe() {
  seen.sms = useSMSContext().uploadedSMSFiles.map((f) => f.name);
  seen.cdr = useCDRContext().uploadedFiles.map((f) => f.name);
  return null;
}

beforeEach(() => {
  const towers = towerFilesAnswer();
  mockFetch((url) => towers(url) ?? new Response('', { status: 404 }));
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  setCaseKeeperForTests(null);
  vi.unstubAllGlobals();
});

describe('stopping a restore', () => {
  it('keeps the file being read, leaves the later ones out of their stores and says how many', async () => {
    const files = [kept(1, 'sms', 'first.csv'), kept(2, 'sms', 'second.csv'), kept(3, 'cdr', 'third.csv'), kept(4, 'sms', 'fourth.csv')];
    const world = heldKeeper(files, new Map(files.map((k) => [k.key, smsCsv(k.key)])));
    setCaseKeeperForTests(world.keeper);
    const errors = vi.spyOn(console, 'error');

    const view = render(<AppProviders><CaseRecovery /><StoreProbe /></AppProviders>);
    // A normal start only offers the last case; reopening it runs the restore.
    fireEvent.click(await screen.findByRole('button', { name: 'Reopen the last case' }));
    await waitFor(() => expect(world.reads.map((r) => r.key)).toEqual([1]));
    expect(screen.getByRole('status').textContent).toContain('Restoring your case: file 1 of 4 (first.csv)');
    expect(JSON.parse(localStorage.getItem(RESTORE_MARK_KEY) ?? 'null')).toMatchObject({ keys: [1] });

    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await act(async () => world.reads[0].release());

    const text = await screen.findByText(/The restore was stopped/);
    expect(text.textContent).toBe(`Your last case was reopened: 1 SMS file. ${stoppedText(3)}`);
    expect(text.textContent).toContain('3 files were left out.');
    expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull();
    // The file being read comes in; the ones after it reach no store and are not kept.
    expect(seen.sms).toEqual(['first.csv']);
    expect(seen.cdr).toEqual([]);
    expect(world.reads.map((r) => r.key)).toEqual([1]);
    expect([...world.rows.keys()]).toEqual([1]);
    expect(world.rows.get(1)?.fileId).toEqual(expect.any(String));
    expect(localStorage.getItem(RESTORE_MARK_KEY)).toBeNull();

    // The keeper follows the stores once the restore is over; after that no
    // kept copy is read again, and the unmount leaves no timer or work behind.
    await waitFor(() => expect(world.calls.filter((c) => c === 'list').length).toBeGreaterThanOrEqual(2), { timeout: 5_000 });
    view.unmount();
    const settled = world.calls.length;
    await new Promise((r) => setTimeout(r, 600));
    expect(world.calls.slice(settled)).toEqual([]);
    expect(world.calls.filter((c) => c.startsWith('read '))).toEqual(['read 1']);
    expect([...world.rows.keys()]).toEqual([1]);
    expect(world.rows.get(1)?.fileId).toEqual(expect.any(String));
    expect(errors).not.toHaveBeenCalled();
  }, 20_000);
});

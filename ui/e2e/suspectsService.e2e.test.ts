// The interface's service client against the built development service on
// loopback: two devices, one row each, the ownership and sharing rules as the
// client sees them (error texts included).
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startDevService, type DevServiceProcess } from './devService';
import {
  createRemoteInvestigationFile,
  createRemoteWatchlistSuspect,
  deleteRemoteWatchlistSuspect,
  fetchRemoteInvestigationFiles,
  fetchRemoteWatchlist,
  resetDeviceIdCache,
  updateRemoteInvestigationFile,
  updateRemoteWatchlistSuspect,
} from '../suspects/remoteService';
import { completeNewFile } from '../suspects/investigationFiles';
import type { WatchlistSuspect } from '../records/watchlistTypes';

let service: DevServiceProcess;

// One browser profile per name: its device identifier and, once it has
// registered, the secret the service issued it.
const profiles = new Map<string, Map<string, string>>();
function asDevice(id: string, profile = id) {
  if (!profiles.has(profile)) profiles.set(profile, new Map([['vantrel_device_id', id]]));
  const store = profiles.get(profile)!;
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, v),
  });
  resetDeviceIdCache();
}

beforeAll(async () => {
  service = await startDevService();
  vi.stubEnv('VITE_REMOTE_API_BASE_URL', service.apiBase);
});
afterAll(async () => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  await service?.stop();
});
beforeEach(() => asDevice('device-A'));

const suspect: WatchlistSuspect = {
  id: 'w1', name: 'Rahim', msisdns: ['01711000000'], imeis: [], createdAt: '2026-12-01T10:00:00.000Z', isShared: false,
};

describe('service client and development service together', () => {
  it('device B cannot change device A\'s suspect, and reads it only once shared', async () => {
    await createRemoteWatchlistSuspect(suspect);
    asDevice('device-B');
    expect(await fetchRemoteWatchlist()).toEqual([]);
    const refused = 'Not allowed: this entry belongs to another device';
    // Another device's private entry answers as a missing one: the answer tells nobody which ids are taken.
    await expect(updateRemoteWatchlistSuspect('w1', { name: 'Hijacked' })).rejects.toThrow('Not found');
    await expect(deleteRemoteWatchlistSuspect('w1')).rejects.toThrow('Not found');
    await expect(createRemoteWatchlistSuspect({ ...suspect, name: 'Taken over' })).rejects.toThrow(refused);

    asDevice('device-A');
    await updateRemoteWatchlistSuspect('w1', { isShared: true });
    asDevice('device-B');
    expect(await fetchRemoteWatchlist()).toEqual([
      expect.objectContaining({ id: 'w1', name: 'Rahim', created_at: suspect.createdAt, isShared: true, isOwner: false }),
    ]);
    await expect(deleteRemoteWatchlistSuspect('w1')).rejects.toThrow(refused);
    await expect(deleteRemoteWatchlistSuspect('missing')).rejects.toThrow('Not found');
  });

  it('case files: the whole file under data, sharing kept when an update leaves it out', async () => {
    const file = completeNewFile({ caseName: 'Case 7' });
    await createRemoteInvestigationFile(file.id, file, false);
    await updateRemoteInvestigationFile(file.id, file, true);
    await updateRemoteInvestigationFile(file.id, { ...file, caseName: 'Case 7 (renamed)' });
    expect(await fetchRemoteInvestigationFiles()).toEqual([
      expect.objectContaining({ id: file.id, caseName: 'Case 7 (renamed)', isShared: true, isOwner: true }),
    ]);
    asDevice('device-B');
    const seen = await fetchRemoteInvestigationFiles();
    expect(seen).toEqual([expect.objectContaining({ id: file.id, isOwner: false })]);
    await expect(updateRemoteInvestigationFile(file.id, { ...file, caseName: 'x' })).rejects.toThrow('Not allowed');
  });

  it("another user knowing A's identifier can neither list nor overwrite A's private case", async () => {
    const file = completeNewFile({ caseName: 'Private case of A' });
    await createRemoteInvestigationFile(file.id, file, false);
    // The same identifier (the same machine, or one learnt), another profile: its own registration.
    asDevice('device-A', 'intruder');
    const seen = await fetchRemoteInvestigationFiles();
    expect(seen.some((f) => f.id === file.id)).toBe(false);
    await expect(
      updateRemoteInvestigationFile(file.id, { ...file, caseName: 'overwritten by B' }),
    ).rejects.toThrow('Not found');
    await expect(createRemoteInvestigationFile(file.id, { ...file, caseName: 'overwritten by B' })).rejects.toThrow(
      'Not allowed',
    );
    asDevice('device-A');
    expect(await fetchRemoteInvestigationFiles()).toEqual(
      expect.arrayContaining([expect.objectContaining({ id: file.id, caseName: 'Private case of A', isOwner: true })]),
    );
  });
});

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

function asDevice(id: string) {
  const store = new Map<string, string>([['vantrel_device_id', id]]);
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
    await expect(updateRemoteWatchlistSuspect('w1', { name: 'Hijacked' })).rejects.toThrow(refused);
    await expect(deleteRemoteWatchlistSuspect('w1')).rejects.toThrow(refused);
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
});

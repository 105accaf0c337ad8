// The watchlist and case-file tables as the host's database commands keep
// them. Only the records' own members are stored: the service's `isOwner`
// says nothing inside the host, where the store itself decides who shares.
import type { InvokeFn } from '../base/bridge';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import type { InvestigationFile } from '../records/investigationFileTypes';
import type { HostTable, Versioned } from './hostCaseList';
import { normalizeWatchlistSuspect } from './watchlist';
import { normalizeInvestigationFile } from './investigationFiles';

function stamp(row: Record<string, unknown>): Omit<Versioned<unknown>, 'item'> {
  return {
    version: typeof row.version === 'number' ? row.version : 1,
    writtenBy: typeof row.writtenBy === 'string' ? row.writtenBy : null,
    writtenAt: typeof row.writtenAt === 'string' ? row.writtenAt : null,
  };
}

function withoutOwner<T extends { isOwner?: boolean }>(item: T): T {
  const copy = { ...item };
  delete copy.isOwner;
  return copy;
}

export const watchlistTable: HostTable<WatchlistSuspect> = {
  table: 'watchlist',
  async list(invoke: InvokeFn) {
    const rows = await invoke<unknown>('db_get_watchlist', { withVersions: true });
    const out: Versioned<WatchlistSuspect>[] = [];
    for (const row of Array.isArray(rows) ? rows : []) {
      const item = normalizeWatchlistSuspect(row);
      if (item) out.push({ item: withoutOwner(item), ...stamp(row as Record<string, unknown>) });
    }
    return out;
  },
  async add(invoke, s) {
    await invoke('db_add_watchlist', { id: s.id, name: s.name, msisdns: s.msisdns, imeis: s.imeis, notes: s.notes ?? null });
  },
  async update(invoke, s, version) {
    const args: Record<string, unknown> = { id: s.id, name: s.name, msisdns: s.msisdns, imeis: s.imeis, notes: s.notes ?? null };
    if (version !== undefined) args.version = version;
    await invoke('db_update_watchlist', args);
  },
  async remove(invoke, id) {
    await invoke('db_delete_watchlist', { id });
  },
};

export const caseFileTable: HostTable<InvestigationFile> = {
  table: 'caseFiles',
  async list(invoke: InvokeFn) {
    const rows = await invoke<unknown>('db_get_investigation_files', { withVersions: true });
    const out: Versioned<InvestigationFile>[] = [];
    for (const row of Array.isArray(rows) ? rows : []) {
      if (!row || typeof row !== 'object') continue;
      const r = row as Record<string, unknown>;
      const item = normalizeInvestigationFile(r.document);
      if (item) out.push({ item: withoutOwner(item), ...stamp(r) });
    }
    return out;
  },
  async add(invoke, f) {
    await invoke('db_add_investigation_file', { id: f.id, dataJson: JSON.stringify(withoutOwner(f)) });
  },
  async update(invoke, f, version) {
    const args: Record<string, unknown> = { id: f.id, dataJson: JSON.stringify(withoutOwner(f)) };
    if (version !== undefined) args.version = version;
    await invoke('db_update_investigation_file', args);
  },
  async remove(invoke, id) {
    await invoke('db_delete_investigation_file', { id });
  },
};

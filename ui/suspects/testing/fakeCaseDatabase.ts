// A stand-in of the host's case database for tests: the watchlist, case-file,
// history and migration commands with each row's version and writer, as the
// host answers them, shared by any number of desks. It can stop answering
// (as a stopped server does) and refuse writes (as a role without rights).
import type { InvokeFn } from '../../base/bridge';

interface Stamped {
  version: number;
  writtenBy: string;
  writtenAt: string;
}
interface WatchRow extends Stamped {
  id: string;
  name: string;
  msisdns: string[];
  imeis: string[];
  notes: string | null;
  createdAt: string;
}
interface CaseRow extends Stamped {
  id: string;
  document: Record<string, unknown>;
  updatedAt: string;
}

export const STOPPED = 'DB open failed: connection to server at "127.0.0.1", port 5432 failed: Connection refused';

export function fakeCaseDatabase() {
  const watchlist = new Map<string, WatchRow>();
  const cases = new Map<string, CaseRow>();
  const history: string[] = [];
  let clock = 0;
  let down = false;
  let readOnly = false;
  const calls: string[] = [];
  const now = () => `2026-12-17T10:00:${String(clock++).padStart(2, '0')}.000+00:00`;

  function conflict(prefix: string, row: Stamped): never {
    throw `${prefix} failed: changed by ${row.writtenBy} at ${row.writtenAt}; reload it`;
  }

  function desk(writer: string): InvokeFn {
    return (async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push(cmd);
      if (down) throw STOPPED;
      const write = /^db_(add|update|delete|migrate)/.test(cmd);
      if (write && readOnly) throw `${cmd} failed: permission denied for table ${cmd.includes('watchlist') ? 'watchlist' : 'investigation_files'}`;
      const stamp = (old?: Stamped): Stamped => ({ version: (old?.version ?? 0) + 1, writtenBy: writer, writtenAt: now() });
      switch (cmd) {
        case 'db_get_watchlist':
          return [...watchlist.values()]
            .sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1))
            .map((r) => (args.withVersions ? { ...r } : { id: r.id, name: r.name, msisdns: r.msisdns, imeis: r.imeis, notes: r.notes, createdAt: r.createdAt }));
        case 'db_add_watchlist': {
          const id = String(args.id);
          watchlist.set(id, {
            id,
            name: String(args.name),
            msisdns: args.msisdns as string[],
            imeis: args.imeis as string[],
            notes: (args.notes as string | null) ?? null,
            createdAt: now(),
            ...stamp(watchlist.get(id)),
          });
          return null;
        }
        case 'db_update_watchlist': {
          const old = watchlist.get(String(args.id));
          if (!old) return null;
          if (args.version !== undefined && args.version !== old.version) conflict('Update watchlist', old);
          watchlist.set(old.id, { ...old, name: String(args.name), msisdns: args.msisdns as string[], imeis: args.imeis as string[], notes: (args.notes as string | null) ?? null, ...stamp(old) });
          return null;
        }
        case 'db_delete_watchlist':
          watchlist.delete(String(args.id));
          return null;
        case 'db_get_investigation_files':
          return [...cases.values()]
            .sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : -1))
            .map((r) => (args.withVersions ? { id: r.id, version: r.version, writtenBy: r.writtenBy, writtenAt: r.writtenAt, document: r.document } : r.document));
        case 'db_add_investigation_file': {
          const id = String(args.id);
          const document = JSON.parse(String(args.dataJson)) as Record<string, unknown>;
          cases.set(id, { id, document, updatedAt: String(document.updatedAt ?? now()), ...stamp(cases.get(id)) });
          return null;
        }
        case 'db_update_investigation_file': {
          const old = cases.get(String(args.id));
          if (!old) return null;
          if (args.version !== undefined && args.version !== old.version) conflict('Update investigation file', old);
          const document = JSON.parse(String(args.dataJson)) as Record<string, unknown>;
          cases.set(old.id, { ...old, document, updatedAt: String(document.updatedAt ?? now()), ...stamp(old) });
          return null;
        }
        case 'db_delete_investigation_file':
          cases.delete(String(args.id));
          return null;
        case 'db_migrate_from_local_storage': {
          let migrated = 0;
          const w = String(args.watchlistJson);
          for (const e of w ? (JSON.parse(w) as Record<string, unknown>[]) : []) {
            const id = String(e.id);
            watchlist.set(id, { id, name: String(e.name), msisdns: e.msisdns as string[], imeis: e.imeis as string[], notes: (e.notes as string) ?? null, createdAt: String(e.createdAt), ...stamp(watchlist.get(id)) });
            migrated++;
          }
          const f = String(args.investigationFilesJson);
          for (const e of f ? (JSON.parse(f) as Record<string, unknown>[]) : []) {
            const id = String(e.id);
            cases.set(id, { id, document: e, updatedAt: String(e.updatedAt ?? now()), ...stamp(cases.get(id)) });
            migrated++;
          }
          return { migrated };
        }
        case 'db_get_entity_profiler_history':
          return history.slice(-10).reverse();
        case 'db_add_entity_profiler_history':
          history.push(String(args.searchId));
          return null;
        default:
          throw `command ${cmd} not found`;
      }
    }) as InvokeFn;
  }

  return {
    watchlist,
    cases,
    history,
    calls,
    desk,
    stop: () => (down = true),
    startAgain: () => (down = false),
    refuseWrites: (on = true) => (readOnly = on),
  };
}

// The host's case-data store as the settings dialog uses it: which store the
// database commands use (the private or shared file, or a unit's server),
// whether it answers, the server's settings and the move of the file to it.
// The server password goes to the host's key store and never comes back.
import { getInvoke, isDesktopApp } from '../base/bridge';

export interface StoreStatus {
  store: 'private' | 'shared' | 'server';
  location: string;
  answers: boolean;
  message: string | null;
  /** How the rows travel to a server: "encrypted (TLSv1.3)", "not encrypted", or what is required before a connection. */
  tls?: string;
  /** What the host has to say about the settings, such as a certificate authority file it does not use. */
  note?: string;
}

export interface ServerSettings {
  host: string;
  port: string;
  database: string;
  user: string;
  caFile: string;
}

export interface StoreConfig extends ServerSettings {
  store: 'file' | 'server';
  passwordSaved: boolean;
}

interface TableMove {
  inFile: number;
  copied: number;
  alreadyOnServer: number;
  onServer: number;
}

export interface MoveResult {
  watchlist: TableMove;
  investigationFiles: TableMove;
  profilerHistory: TableMove;
  file: 'private' | 'shared';
}

export type HostResult<T> = { ok: true; value: T } | { ok: false; error: string };

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return 'The host did not answer';
}

async function run<T>(cmd: string, args?: Record<string, unknown>): Promise<HostResult<T>> {
  if (!isDesktopApp()) return { ok: false, error: 'Only in the desktop application' };
  try {
    const invoke = await getInvoke();
    if (!invoke) return { ok: false, error: 'The host did not answer' };
    return { ok: true, value: await invoke<T>(cmd, args) };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

function storeStatusOf(v: Partial<StoreStatus>): StoreStatus {
  const store = v.store === 'server' || v.store === 'shared' ? v.store : 'private';
  return {
    store,
    location: text(v.location),
    answers: v.answers === true,
    message: typeof v.message === 'string' ? v.message : null,
    ...(typeof v.tls === 'string' ? { tls: v.tls } : {}),
    ...(typeof v.note === 'string' && v.note ? { note: v.note } : {}),
  };
}

export async function getStoreStatus(): Promise<HostResult<StoreStatus>> {
  const r = await run<Partial<StoreStatus> | null>('db_store_status');
  return r.ok ? { ok: true, value: storeStatusOf(r.value ?? {}) } : r;
}

function serverArgs(s: ServerSettings, password: string): Record<string, unknown> {
  const args: Record<string, unknown> = {
    host: s.host.trim(),
    port: s.port.trim(),
    database: s.database.trim(),
    user: s.user.trim(),
    caFile: s.caFile.trim(),
  };
  if (password !== '') args.password = password;
  return args;
}

// A host text could quote the password back; it is never shown.
const withoutPassword = <T>(r: HostResult<T>, password: string): HostResult<T> =>
  r.ok || password === '' ? r : { ok: false, error: r.error.split(password).join('***') };

/**
 * Whether a server answers with the settings as edited (nothing is saved);
 * an empty password tries the saved one.
 */
export async function checkServer(s: ServerSettings, password: string): Promise<HostResult<StoreStatus>> {
  const r = withoutPassword(await run<Partial<StoreStatus> | null>('db_check_server', serverArgs(s, password)), password);
  if (!r.ok) return r;
  const value = storeStatusOf({ ...(r.value ?? {}), store: 'server' });
  return { ok: true, value: password && value.message ? { ...value, message: value.message.split(password).join('***') } : value };
}

export async function getStoreConfig(): Promise<HostResult<StoreConfig>> {
  const r = await run<Partial<StoreConfig> | null>('db_get_store_config');
  if (!r.ok) return r;
  const v = r.value ?? {};
  return {
    ok: true,
    value: {
      store: v.store === 'server' ? 'server' : 'file',
      host: text(v.host),
      port: text(v.port) || '5432',
      database: text(v.database),
      user: text(v.user),
      caFile: text(v.caFile),
      passwordSaved: v.passwordSaved === true,
    },
  };
}

/** Saves the server's settings; a password left empty keeps the saved one. */
export async function setServerSettings(s: ServerSettings, password: string): Promise<HostResult<null>> {
  return withoutPassword(await run<null>('db_set_server_config', serverArgs(s, password)), password);
}

/** Sets the shared file's location; the host's reason when it refuses it. */
export async function setSharedDbLocation(path: string): Promise<HostResult<null>> {
  return run<null>('db_set_shared_db_path', { path });
}

export async function switchStore(store: 'file' | 'server'): Promise<HostResult<null>> {
  return run<null>('db_set_store', { store });
}

export async function moveToServer(): Promise<HostResult<MoveResult>> {
  return run<MoveResult>('db_move_to_server');
}

/** One line about the store in use, for the settings dialog. */
export function statusLine(s: StoreStatus): string {
  const name = s.store === 'server' ? 'Server' : s.store === 'shared' ? 'Shared file' : 'Private file';
  const where = s.location ? ` ${s.location}` : '';
  if (!s.answers) return `${name}${where}: does not answer (${s.message ?? 'no reason given'})`;
  // For a server that answered, how its rows travel.
  const travel = s.store === 'server' && s.tls && /^(not )?encrypted\b/.test(s.tls) ? `, ${s.tls}` : '';
  return `${name}${where}: answers${travel}`;
}

const plural = (n: number, one: string, many: string) => `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;

/** What the move did, counted. */
export function moveLine(m: MoveResult): string {
  const part = (t: TableMove, one: string, many: string) =>
    `${plural(t.copied, one, many)} copied` + (t.alreadyOnServer > 0 ? ` (${t.alreadyOnServer.toLocaleString('en-US')} already there)` : '');
  return (
    `Moved to the server: ${part(m.watchlist, 'watchlist entry', 'watchlist entries')}, ` +
    `${part(m.investigationFiles, 'case file', 'case files')}, ${part(m.profilerHistory, 'search', 'searches')}. ` +
    `The ${m.file} file is kept; remove it when it is no longer needed.`
  );
}

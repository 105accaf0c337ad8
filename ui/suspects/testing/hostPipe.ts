// Desks for tests against a real PostgreSQL server: each desk is the host's
// database commands in a process of its own (db_command_pipe, built with the
// host) with its own application-data folder, answering the same calls the
// page makes. The server is a throw-away cluster of scripts/test-postgres,
// which the test may stop and start again mid-work.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { InvokeFn } from '../../base/bridge';

// A string, not a URL object: under jsdom the page's URL class is not Node's.
const top = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

export function findPipeBinary(): string | null {
  const candidates = [
    process.env.KESTRIUM_BUILD_DIR && resolve(process.env.KESTRIUM_BUILD_DIR, 'src', 'db', 'tests', 'db_command_pipe'),
    resolve(top, 'build', 'src', 'db', 'tests', 'db_command_pipe'),
  ].filter((p): p is string => !!p);
  return candidates.find((p) => existsSync(p)) ?? null;
}

export function postgresInstalled(): boolean {
  try {
    return readdirSync('/usr/lib/postgresql').some((v) => existsSync(join('/usr/lib/postgresql', v, 'bin', 'initdb')));
  } catch {
    return false;
  }
}

export interface TestCluster {
  host: string;
  port: string;
  user: string;
  password: string;
  /** Stops the server, keeping its data (a server that went away mid-work). */
  pause(): void;
  resume(): void;
  remove(): void;
}

export function startCluster(): TestCluster {
  const root = mkdtempSync(join(tmpdir(), 'kestrium-cases-pg-'));
  // Run as root, the server belongs to the postgres user, who must reach the folder inside.
  chmodSync(root, 0o755);
  const folder = join(root, 'pg');
  const script = join(top, 'scripts', 'test-postgres');
  let text: string;
  try {
    text = execFileSync(script, ['start', folder], { encoding: 'utf8', timeout: 120_000 }).trim();
  } catch (e) {
    execFileSync(script, ['stop', folder], { timeout: 60_000 });
    rmSync(root, { recursive: true, force: true });
    throw e;
  }
  const field = (k: string) => new RegExp(`(?:^| )${k}=(\\S+)`).exec(text)?.[1] ?? '';
  return {
    host: field('host'),
    port: field('port'),
    user: field('user'),
    password: field('password'),
    pause: () => void execFileSync(script, ['pause', folder], { timeout: 60_000 }),
    resume: () => void execFileSync(script, ['resume', folder], { timeout: 60_000 }),
    remove: () => {
      execFileSync(script, ['stop', folder], { timeout: 60_000 });
      rmSync(root, { recursive: true, force: true });
    },
  };
}

export interface Desk {
  invoke: InvokeFn;
  /** Puts the desk on the cluster's `postgres` database. */
  useServer(cluster: TestCluster): Promise<void>;
  close(): Promise<void>;
}

export function startDesk(binary: string, password: string): Desk {
  const home = mkdtempSync(join(tmpdir(), 'kestrium-desk-'));
  mkdirSync(join(home, 'home'));
  const child: ChildProcess = spawn(binary, [], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, HOME: join(home, 'home'), XDG_DATA_HOME: join(home, 'data'), KESTRIUM_PIPE_PASSWORD: password },
  });
  const waiting: { ok(v: unknown): void; fail(e: unknown): void }[] = [];
  let buffer = '';
  child.stdout!.on('data', (d: Buffer) => {
    buffer += d.toString('utf8');
    let nl: number;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      const answer = JSON.parse(line) as { ok: boolean; value?: unknown; error?: unknown };
      const next = waiting.shift();
      if (!next) continue;
      if (answer.ok) next.ok(answer.value ?? null);
      else next.fail(typeof answer.error === 'string' ? answer.error : JSON.stringify(answer.error));
    }
  });
  const ended = new Promise<void>((done) => child.on('exit', () => done()));
  const invoke = (<T,>(cmd: string, args: Record<string, unknown> = {}) =>
    new Promise<T>((ok, fail) => {
      waiting.push({ ok: ok as (v: unknown) => void, fail });
      child.stdin!.write(JSON.stringify({ ...args, cmd }) + '\n');
    })) as InvokeFn;
  return {
    invoke,
    async useServer(cluster) {
      await invoke('db_set_server_config', { host: cluster.host, port: cluster.port, database: 'postgres', user: cluster.user });
      await invoke('db_set_store', { store: 'server' });
    },
    async close() {
      child.stdin!.end();
      await ended;
      rmSync(home, { recursive: true, force: true });
    },
  };
}

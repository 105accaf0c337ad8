// Starts the development web service (the built kestrium_service) on a free
// loopback port with an in-memory store, for flows that need the real
// service rather than a fake.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');

export function findServiceBinary(): string {
  const candidates = [
    process.env.KESTRIUM_SERVICE_BIN,
    process.env.KESTRIUM_BUILD_DIR && resolve(process.env.KESTRIUM_BUILD_DIR, 'service', 'kestrium_service'),
    resolve(top, 'build', 'service', 'kestrium_service'),
    resolve(top, 'build-suspects', 'service', 'kestrium_service'),
    resolve(top, 'build-online', 'service', 'kestrium_service'),
  ].filter((p): p is string => !!p);
  const found = candidates.find((p) => existsSync(p));
  if (!found) throw new Error(`kestrium_service not built (looked in ${candidates.join(', ')}); run scripts/build`);
  return found;
}

export interface DevServiceProcess {
  /** "http://127.0.0.1:<port>/api" */
  apiBase: string;
  port: number;
  stop(): Promise<void>;
}

export async function startDevService(extraArgs: string[] = []): Promise<DevServiceProcess> {
  const child: ChildProcess = spawn(findServiceBinary(), ['--port', '0', '--host', '127.0.0.1', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const apiBase = await new Promise<string>((ok, fail) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error(`service did not start: ${out}`)), 10_000);
    child.stdout!.on('data', (d: Buffer) => {
      out += d.toString();
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/api)/.exec(out);
      if (m) {
        clearTimeout(timer);
        ok(m[1]);
      }
    });
    child.stderr!.on('data', (d: Buffer) => (out += d.toString()));
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`service exited (${code}): ${out}`));
    });
  });
  return {
    apiBase,
    port: Number(new URL(apiBase).port),
    stop: () =>
      new Promise<void>((done) => {
        if (child.exitCode !== null) return done();
        child.once('exit', () => done());
        child.kill('SIGTERM');
      }),
  };
}

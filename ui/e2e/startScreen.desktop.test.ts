// The first thing the window draws is "Starting…", never an empty window:
// the window is watched at the X level from the moment it maps until the
// interface is up, and every frame caught in between must hold more than one
// colour (the start screen's words on its background). On a busy machine the
// page's process may not run for many seconds, nor the window's own: the
// other cases hold each back, and the start screen must stay.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { defaultExecutable, descendants, pngStats } from './desktop';

/** The main window's X id and map state ('' before it exists). */
const windowInfo = (): { id: string; state: string } => {
  try {
    const text = execFileSync('xwininfo', ['-name', 'Kestrium'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return { id: /Window id: (0x[0-9a-f]+)/.exec(text)?.[1] ?? '', state: /Map State: (\w+)/.exec(text)?.[1] ?? '' };
  } catch {
    return { id: '', state: '' };
  }
};
const shotOf = (id: string): Buffer => execFileSync('import', ['-window', id, 'png24:-'], { maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'ignore'] });
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const cases = [
  { name: 'at an ordinary start', hold: 'none', holdMs: 0 },
  // Longer than any timer of the window, with the page not drawn yet.
  { name: 'while the page’s process is held back for 30 s after the map', hold: 'page', holdMs: 30_000 },
  // Mapped while its process cannot draw (a busy machine, right at the map).
  { name: 'while the window’s own process is held back from the map on', hold: 'window', holdMs: 3_000 },
] as const;

describe('the window at start', () => {
  it.each(cases)('draws its start screen with its first frame and keeps something drawn until the interface is up, $name', async ({ hold, holdMs }) => {
    const root = mkdtempSync(join(tmpdir(), 'kestrium-start-'));
    const host = spawn(process.env.KESTRIUM_EXE ?? defaultExecutable(), [], {
      env: { ...process.env, XDG_DATA_HOME: join(root, 'data'), XDG_CACHE_HOME: join(root, 'cache'), XDG_CONFIG_HOME: join(root, 'config'),
        KESTRIUM_SERVICE_URL: 'http://127.0.0.1:9' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    // What the host said, for a window that never maps or never shows its interface.
    let said = '';
    host.stderr?.on('data', (chunk: Buffer) => {
      said = (said + chunk.toString('utf8')).slice(-4000);
    });
    const started = Date.now();
    const story = () => {
      const ended = host.exitCode !== null ? `, ended with status ${host.exitCode}` : host.signalCode ? `, ended by ${host.signalCode}` : '';
      return `after ${((Date.now() - started) / 1000).toFixed(1)} s${ended}; the host said:\n${said}`;
    };
    let held: number[] = [];
    const release = () => {
      for (const pid of held) {
        try {
          process.kill(pid, 'SIGCONT');
        } catch {
          // already gone
        }
      }
      held = [];
    };
    try {
      const frames: number[] = [];
      // Well inside the test's own limit, so a window that does not come says why.
      const until = started + 90_000 + holdMs;
      // A host that ended (no display, say) has nothing more to show.
      const running = () => host.exitCode === null && host.signalCode === null;
      // Read once per turn: a second read could fail on its own (a window of
      // the display going away during xwininfo's walk) and look like no window.
      let info = windowInfo();
      while (info.state !== 'IsViewable' && running() && Date.now() < until) {
        await sleep(20);
        info = windowInfo();
      }
      const { id, state } = info;
      expect(state, `the window did not map ${story()}`).toBe('IsViewable');
      if (hold === 'window') {
        // Shown again by the X server alone: what it paints is all there is.
        held = [host.pid ?? -1];
        process.kill(held[0], 'SIGSTOP');
        execFileSync('xdotool', ['windowunmap', '--sync', id]);
        execFileSync('xdotool', ['windowmap', '--sync', id]);
      }
      if (hold === 'page') {
        // The web process is started with the window; stopped as soon as it is there.
        while (held.length === 0 && Date.now() < until) {
          held = descendants(host.pid ?? -1).filter((p) => p.comm.startsWith('WebKitWebProces')).map((p) => p.pid);
          for (const pid of held) process.kill(pid, 'SIGSTOP');
          if (held.length === 0) await sleep(20);
        }
        expect(held.length, `no web process to hold ${story()}`).toBeGreaterThan(0);
      }
      const releaseAt = Date.now() + holdMs;
      // Frames from the map on, until the interface (many more colours than the start screen) shows.
      while (Date.now() < until) {
        if (held.length && Date.now() >= releaseAt) release();
        const colours = pngStats(shotOf(id)).distinctColors;
        frames.push(colours);
        if (colours > 100) break;
      }
      expect(frames.length, `no frame caught ${story()}`).toBeGreaterThan(0);
      expect(frames.filter((c) => c <= 1), `colours of the frames after the map: ${frames.join(', ')} (${story()})`).toEqual([]);
    } finally {
      release();
      // The host's web and network processes end after it: waited for (a
      // while), so the next case's display and folders are its own.
      const helpers = descendants(host.pid ?? -1).map((p) => p.pid);
      if (host.exitCode === null && host.signalCode === null) {
        const exited = new Promise((r) => host.once('exit', r));
        host.kill();
        await Promise.race([exited, sleep(5000)]);
      }
      const gone = (pid: number) => {
        try {
          process.kill(pid, 0);
          return false;
        } catch {
          return true;
        }
      };
      for (const end = Date.now() + 5000; Date.now() < end && !helpers.every(gone); ) await sleep(100);
      // The window's web process may still be writing its caches for a moment.
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {
        // a stray folder in the temporary directory is not worth a failed check
      }
    }
  }, 180_000);
});

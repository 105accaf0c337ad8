// The first thing the window draws is "Starting…", never an empty window:
// the window is watched at the X level from the moment it maps until the
// interface is up, and every frame caught in between must hold more than one
// colour (the start screen's words on its background).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { defaultExecutable, pngStats } from './desktop';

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

describe('the window at start', () => {
  it('draws its start screen with its first frame and keeps something drawn until the interface is up', async () => {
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
    const story = () => `after ${((Date.now() - started) / 1000).toFixed(1)} s; the host said:\n${said}`;
    try {
      const frames: number[] = [];
      // Well inside the test's own limit, so a window that does not come says why.
      const until = started + 90_000;
      while (windowInfo().state !== 'IsViewable' && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
      const { id, state } = windowInfo();
      expect(state, `the window did not map ${story()}`).toBe('IsViewable');
      // Frames from the map on, until the interface (many more colours than the start screen) shows.
      while (Date.now() < until) {
        const colours = pngStats(shotOf(id)).distinctColors;
        frames.push(colours);
        if (colours > 100 || frames.length >= 40) break;
      }
      expect(frames.length, `no frame caught ${story()}`).toBeGreaterThan(0);
      expect(frames.filter((c) => c <= 1), `colours of the frames after the map: ${frames.join(', ')} (${story()})`).toEqual([]);
    } finally {
      host.kill();
      await new Promise((r) => setTimeout(r, 200));
      rmSync(root, { recursive: true, force: true });
    }
  }, 150_000);
});

/**
 * Desktop checks: drive the real `kestrium` window through WebKitWebDriver.
 *
 * Needs an X display (ctest runs each check under `scripts/with-xvfb`, on a display Xvfb finds free), WebKitWebDriver (Debian
 * `webkit2gtk-driver`) and a built host. Start one session per test file:
 *
 *   import { startDesktop, pngStats } from './desktop';
 *   const app = await startDesktop();            // driver + `kestrium --automation`
 *   await app.waitFor('document.readyState === "complete"');
 *   const v = await app.execAsync<string>(
 *     'const done = arguments[arguments.length - 1];' +
 *     'window.__KESTRIUM__.invoke("get_app_version").then(done, (e) => done("error: " + e));');
 *   await app.waitForPaint();                    // before any X-level screenshot
 *   const png = await app.screenshot();          // PNG of the web view
 *   expect(pngStats(png).distinctColors).toBeGreaterThan(2);
 *   await app.close();                           // ends the window and the driver
 *
 * The executable is `KESTRIUM_EXE` or `<repo>/build/src/shell/kestrium`. Each
 * session gets fresh XDG data, cache and download folders (`app.dirs`), so
 * local storage and downloads never leak between runs; pass `env` to add or
 * override variables (for example `KESTRIUM_SERVICE_URL` of a loopback fake).
 * Files the page downloads land in `app.dirs.downloads`.
 *
 * Most checks want one window for the whole file; `desktopWindow` starts it
 * before the file's tests and closes it after them:
 *
 *   const app = desktopWindow('document.querySelector("[data-section=cdr]")');
 */
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { afterAll, beforeAll } from 'vitest';

const here = dirname(fileURLToPath(import.meta.url));

export interface DesktopOptions {
  executable?: string;
  env?: Record<string, string>;
  /** How long to wait for the driver and the window. */
  startTimeoutMs?: number;
  /**
   * Reuse the XDG folders of an earlier session (its `dirs.root`) and keep
   * them at close, for checks that span a restart. Remove it yourself.
   */
  root?: string;
}

export interface DesktopDirs {
  root: string;
  data: string;
  cache: string;
  downloads: string;
}

export interface DesktopSession {
  dirs: DesktopDirs;
  /** Runs `script` (a function body; `arguments` holds `args`) in the page. */
  exec<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  /** Like exec; the script calls `arguments[arguments.length - 1](value)` to finish. */
  execAsync<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  /** Polls `expression` in the page until it is truthy. */
  waitFor(expression: string, timeoutMs?: number): Promise<void>;
  /**
   * Resolves once the web view has drawn the current page state (two
   * animation frames). Under Xvfb the window stays one flat colour for a second
   * or two after the page is ready; take X-level (`import -window root`)
   * screenshots only after this, or they show a blank window.
   */
  waitForPaint(timeoutMs?: number): Promise<void>;
  navigate(url: string): Promise<void>;
  /** The document title as WebDriver sees it. */
  title(): Promise<string>;
  /** Titles of the top-level X windows (the GTK window title). */
  windowTitles(): string[];
  screenshot(): Promise<Buffer>;
  /** Sizes the window (the web view fills it), for layout checks at a given width. */
  setWindowSize(width: number, height: number): Promise<void>;
  /** What the host wrote on its error output so far (it is passed on to the test's too). */
  hostLog(): string;
  /** Waits until the host's error output holds `pattern`. */
  waitForLog(pattern: RegExp, timeoutMs?: number): Promise<void>;
  /** Process ids of the window's web (page) processes. */
  webProcessIds(): number[];
  /**
   * Ends the page's web processes as a crash would (SIGKILL). WebDriver drops
   * the session with the page, so only the host's log can be read afterwards.
   */
  crashPage(): number[];
  /** Has the host load the page as it does after a crash of the page's process (the session lives on). */
  reloadAsAfterCrash(): Promise<void>;
  /** Runs the next scripts in the page's frame `index` (null: the top frame). */
  switchToFrame(index: number | null): Promise<void>;
  close(): Promise<void>;
}

const offlinePolicyHosts = ['FONTS_CSS', 'FONT_FILES', 'MAPS_API', 'MAPS_STATIC', 'GOOGLE_API_DOMAIN',
  'GOOGLE_STATIC_DOMAIN', 'TILES', 'SCRIPT_CDN', 'GEOLOCATION_API', 'GEOCODING_API', 'GEOCODER', 'FRAMES',
  'EXTRA_CONNECT'];

export interface DesktopWindowOptions extends Omit<DesktopOptions, 'env'> {
  /** Variables for the window; a function is asked when the window starts (after earlier hooks set up fakes). */
  env?: Record<string, string> | (() => Record<string, string>);
  /** How long the page may take to be ready. */
  readyTimeoutMs?: number;
}

/**
 * One window for the test file: started in a `beforeAll` (after the hooks
 * registered before this call, so fakes and fixtures can come first), ready
 * once `ready` is truthy in a complete page, and closed in an `afterAll` (a
 * failed close is only reported). The session answers once the window is up;
 * hooks registered after this call run with it.
 */
export function desktopWindow(ready: string, options: DesktopWindowOptions = {}): DesktopSession {
  let session: DesktopSession | undefined;
  const { env, readyTimeoutMs, ...rest } = options;
  beforeAll(async () => {
    session = await startDesktop({ ...rest, env: typeof env === 'function' ? env() : env });
    await session.waitFor(`document.readyState === "complete" && (${ready})`, readyTimeoutMs);
  });
  afterAll(async () => {
    await session?.close().catch((e) => console.warn('desktop session cleanup:', e));
  });
  return new Proxy({} as DesktopSession, {
    get(_, key) {
      if (!session) throw new Error('the desktop window is not started yet: use it in a test or a later hook');
      const value = Reflect.get(session, key);
      return typeof value === 'function' ? value.bind(session) : value;
    },
  });
}

export function defaultExecutable(): string {
  return process.env.KESTRIUM_EXE ?? resolve(here, '../../build/src/shell/kestrium');
}

function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.once('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address();
      const port = typeof addr === 'object' && addr ? addr.port : 0;
      srv.close(() => ok(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** How long one script may wait for the page; above every test's own bound (vitest.desktop.config.ts). */
const SCRIPT_TIMEOUT_MS = 600_000;

async function request(base: string, method: string, path: string, body?: unknown): Promise<any> {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const json = text ? JSON.parse(text) : {};
  if (!res.ok) {
    const v = json.value ?? {};
    throw new Error(`WebDriver ${method} ${path}: ${res.status} ${v.error ?? ''} ${v.message ?? text}`);
  }
  return json.value;
}

/**
 * The environment without the desktop session's bus: a check never writes to
 * the developer's own keyring or settings (the window keeps its secrets in
 * files and its settings in memory without a bus, as under CI).
 */
function withoutSessionBus(env: NodeJS.ProcessEnv): NodeJS.ProcessEnv {
  const { DBUS_SESSION_BUS_ADDRESS: _bus, ...rest } = env;
  return rest;
}

export async function startDesktop(options: DesktopOptions = {}): Promise<DesktopSession> {
  const executable = options.executable ?? defaultExecutable();
  if (!existsSync(executable)) throw new Error(`no host executable at ${executable} (build it first)`);
  if (!process.env.DISPLAY) throw new Error('no X display: run under scripts/with-xvfb');
  const timeout = options.startTimeoutMs ?? 60_000;

  const keep = options.root !== undefined;
  const root = options.root ?? mkdtempSync(join(tmpdir(), 'kestrium-desktop-'));
  const dirs: DesktopDirs = {
    root,
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    downloads: join(root, 'downloads'),
  };
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  // The driver starts the executable with its own environment.
  const driver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: {
      ...withoutSessionBus(process.env),
      XDG_DATA_HOME: dirs.data,
      XDG_CACHE_HOME: dirs.cache,
      KESTRIUM_DOWNLOAD_DIR: dirs.downloads,
      MESA_SHADER_CACHE_DISABLE: 'true',
      // The maker's service and the AI provider stay on this machine: a closed
      // loopback port unless a test starts a fake and passes its address.
      KESTRIUM_SERVICE_URL: 'http://127.0.0.1:9/api',
      KESTRIUM_GEMINI_API_BASE: 'http://127.0.0.1:9',
      // The page's policy lists no outside host, so tiles, fonts and CDNs are
      // refused by the web view before they leave the machine.
      ...Object.fromEntries(offlinePolicyHosts.map((k) => [`KESTRIUM_POLICY_${k}`, ''])),
      ...options.env,
    },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  // The host's log lines reach the driver's error output: kept for checks
  // that read them, and passed on.
  let hostLog = '';
  driver.stderr?.on('data', (chunk: Buffer) => {
    hostLog += chunk.toString('utf8');
    process.stderr.write(chunk);
  });
  const stop = async () => {
    if (driver.exitCode === null) {
      const exited = new Promise((r) => driver.once('exit', r));
      driver.kill('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
    }
    // The window's helper processes may hold the log pipe a moment longer.
    driver.stderr?.destroy();
    if (keep) return;
    // The window's web processes may still be writing their caches for a moment.
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch {
      // a stray folder in the temporary directory is not worth a failed check
    }
  };

  try {
    const deadline = Date.now() + timeout;
    for (;;) {
      try {
        await request(base, 'GET', '/status');
        break;
      } catch (e) {
        if (Date.now() > deadline || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${e}`);
        await sleep(100);
      }
    }
    const session = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] },
        },
      },
    });
    const id: string = session.sessionId;
    const s = (path: string) => `/session/${id}${path}`;
    // A script waits its turn on the page's one thread, behind the work the
    // page is doing. The driver's own bound (30 s) fails a script that a
    // loaded machine merely starts late; each test's own bound is the limit
    // that counts, so the driver's is set above it.
    await request(base, 'POST', s('/timeouts'), { script: SCRIPT_TIMEOUT_MS });

    const app: DesktopSession = {
      dirs,
      exec: (script, args = []) => request(base, 'POST', s('/execute/sync'), { script, args }),
      execAsync: (script, args = []) => request(base, 'POST', s('/execute/async'), { script, args }),
      async waitFor(expression, waitMs = 30_000) {
        const until = Date.now() + waitMs;
        for (;;) {
          try {
            if (await app.exec<boolean>(`return !!(${expression});`)) return;
          } catch (e) {
            // The page may be between documents; a session the driver no
            // longer knows means the window is gone, and waiting cannot help.
            if (/invalid session id|ECONNREFUSED|fetch failed/.test(String(e))) {
              throw new Error(`the desktop window went away while waiting for ${expression}: ${e}`);
            }
          }
          if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
          await sleep(100);
        }
      },
      async waitForPaint(waitMs = 30_000) {
        const painted = app.execAsync(
          'const done = arguments[arguments.length - 1];' +
            'requestAnimationFrame(() => requestAnimationFrame(() => done(true)));',
        );
        let timer: ReturnType<typeof setTimeout> | undefined;
        const late = new Promise<never>((_, fail) => {
          timer = setTimeout(() => fail(new Error(`the window did not paint within ${waitMs} ms`)), waitMs);
        });
        try {
          await Promise.race([painted, late]);
        } finally {
          clearTimeout(timer);
        }
      },
      navigate: (url) => request(base, 'POST', s('/url'), { url }),
      title: () => request(base, 'GET', s('/title')),
      windowTitles() {
        try {
          const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
          return [...tree.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)":/gm)].map((m) => m[1]);
        } catch {
          return [];
        }
      },
      async screenshot() {
        const b64: string = await request(base, 'GET', s('/screenshot'));
        return Buffer.from(b64, 'base64');
      },
      async setWindowSize(width, height) {
        await request(base, 'POST', s('/window/rect'), { width, height });
      },
      hostLog: () => hostLog,
      async waitForLog(pattern, waitMs = 20_000) {
        const until = Date.now() + waitMs;
        while (!pattern.test(hostLog)) {
          if (Date.now() > until) throw new Error(`the host never logged ${pattern}`);
          await sleep(100);
        }
      },
      webProcessIds() {
        return descendants(driver.pid ?? -1).filter((p) => p.comm.startsWith('WebKitWebProces')).map((p) => p.pid);
      },
      crashPage() {
        const ids = app.webProcessIds();
        for (const pid of ids) {
          try {
            process.kill(pid, 'SIGKILL');
          } catch {
            // already gone
          }
        }
        return ids;
      },
      async reloadAsAfterCrash() {
        await app.exec('window.__KESTRIUM__.event.emit("kestrium://automation-page-crash");');
      },
      async switchToFrame(index) {
        await request(base, 'POST', s('/frame'), { id: index });
      },
      async close() {
        try {
          await request(base, 'DELETE', s(''));
        } catch {
          // the window may already be gone
        }
        await stop();
      },
    };
    return app;
  } catch (e) {
    await stop();
    throw e;
  }
}

/** The processes below `root` (the driver starts the window, which starts its web processes). */
export function descendants(root: number): { pid: number; comm: string }[] {
  let table: { pid: number; ppid: number; comm: string }[] = [];
  try {
    table = execFileSync('ps', ['-eo', 'pid=,ppid=,comm='], { encoding: 'utf8' })
      .split('\n')
      .map((l) => l.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/))
      .filter((m): m is RegExpMatchArray => !!m)
      .map((m) => ({ pid: Number(m[1]), ppid: Number(m[2]), comm: m[3] }));
  } catch {
    return [];
  }
  const out: { pid: number; comm: string }[] = [];
  const queue = [root];
  while (queue.length > 0) {
    const parent = queue.shift()!;
    for (const p of table) {
      if (p.ppid === parent) {
        out.push({ pid: p.pid, comm: p.comm });
        queue.push(p.pid);
      }
    }
  }
  return out;
}

export interface PngStats {
  width: number;
  height: number;
  /** Distinct RGB colours among sampled pixels (capped at 1000). */
  distinctColors: number;
  /** Share of sampled pixels that are not near-white and not near-black. */
  inkFraction: number;
  /** Share of sampled pixels of a clear colour (not a grey): colour emoji, charts. */
  colourFraction: number;
}

/** A rectangle of the image in pixels. */
export interface PngRegion {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The pixels of an 8-bit RGB/RGBA PNG (what WebDriver screenshots are), `bpp` bytes each, row by row. */
export function decodePng(png: Buffer): { width: number; height: number; bpp: number; pixels: Buffer } {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let off = 8;
  let width = 0;
  let height = 0;
  let colorType = 0;
  const idat: Buffer[] = [];
  while (off < png.length) {
    const len = png.readUInt32BE(off);
    const type = png.toString('ascii', off + 4, off + 8);
    const data = png.subarray(off + 8, off + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8) throw new Error('only 8-bit PNGs');
      colorType = data[9];
    } else if (type === 'IDAT') idat.push(data);
    else if (type === 'IEND') break;
    off += 12 + len;
  }
  const bpp = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!bpp) throw new Error(`unsupported PNG colour type ${colorType}`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? pixels[y * stride + x - bpp] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? pixels[(y - 1) * stride + x - bpp] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, bpp, pixels };
}

/** Decodes an 8-bit RGB/RGBA PNG for blank-screen checks, over the whole image or a region of it. */
export function pngStats(png: Buffer, region?: PngRegion): PngStats {
  const { width, height, bpp, pixels } = decodePng(png);
  const stride = width * bpp;
  const colors = new Set<number>();
  let ink = 0;
  let colour = 0;
  let samples = 0;
  const x0 = Math.max(0, Math.floor(region?.x ?? 0));
  const y0 = Math.max(0, Math.floor(region?.y ?? 0));
  const w = Math.min(width - x0, Math.floor(region?.width ?? width));
  const h = Math.min(height - y0, Math.floor(region?.height ?? height));
  const step = Math.max(1, Math.floor((w * h) / 20_000));
  for (let k = 0; k < w * h; k += step) {
    const i = (y0 + Math.floor(k / w)) * width + x0 + (k % w);
    const r = pixels[i * bpp], g = pixels[i * bpp + 1], b = pixels[i * bpp + 2];
    if (colors.size < 1000) colors.add((r << 16) | (g << 8) | b);
    const max = Math.max(r, g, b), min = Math.min(r, g, b);
    if (!(min > 235) && !(max < 20)) ink++;
    if (max - min > 60) colour++;
    samples++;
  }
  return { width, height, distinctColors: colors.size, inkFraction: samples ? ink / samples : 0, colourFraction: samples ? colour / samples : 0 };
}

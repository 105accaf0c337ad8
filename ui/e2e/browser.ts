// Shared helper of the browser flows: serves a built interface (ui/dist by
// default) on a loopback port with a tiny static server and drives Debian's
// Chromium through playwright-core with a fresh profile. Nothing leaves the
// machine: the browser runs with networking features off and the pages only
// reach the loopback server.
import { execFileSync } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { existsSync, mkdtempSync, readdirSync, rmSync, readFileSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export const CHROMIUM_PATH = process.env.KESTRIUM_CHROMIUM ?? '/usr/bin/chromium';
export const DEFAULT_DIST = process.env.KESTRIUM_UI_DIST ?? resolve(fileURLToPath(new URL('.', import.meta.url)), '..', 'dist');

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.wasm': 'application/wasm',
  '.bin': 'application/octet-stream',
  '.gz': 'application/gzip',
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/** Serves `dir` on 127.0.0.1 at a free port; "/" is index.html. */
export async function serveDist(dir: string = DEFAULT_DIST): Promise<StaticServer> {
  const root = resolve(dir);
  const server: Server = createServer((req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      const rel = path === '/' ? 'index.html' : path.slice(1);
      const file = normalize(join(root, rel));
      if (file !== root && !file.startsWith(root + sep)) {
        res.writeHead(403).end();
        return;
      }
      if (!statSync(file, { throwIfNoEntry: false })?.isFile()) {
        res.writeHead(404).end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(500).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const addr = server.address();
  const port = typeof addr === 'object' && addr ? addr.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}

export interface BrowserSession {
  browser: Browser;
  context: BrowserContext;
  page: Page;
  /** Address of the served interface ("http://127.0.0.1:<port>/"). */
  url: string;
  /** Console errors and uncaught page errors seen so far. */
  errors: string[];
  /** Uncaught page errors only. */
  pageErrors: string[];
  close(): Promise<void>;
}

export interface StartOptions {
  /** Folder of a built interface; ui/dist when absent. */
  distDir?: string;
  viewport?: { width: number; height: number };
  /** Local storage entries set before the page's own scripts run. */
  localStorage?: Record<string, string>;
  /** Open the page at once (default true). */
  open?: boolean;
  /** Serve the built-in tower files beside the interface, as the host's asset table does. */
  withTowers?: boolean;
}

const TOP = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');

/**
 * A folder serving the interface of `dist` with the tower files beside it
 * (links, made anew; written by the demo-data generator when missing).
 */
function servedWithTowers(dist: string): string {
  if (!existsSync(join(TOP, 'samples', 'README.md')) || !existsSync(join(TOP, 'tower-database', 'GP-4G-01.json'))) {
    execFileSync(join(TOP, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  }
  const dir = mkdtempSync(join(tmpdir(), 'kestrium-served-'));
  for (const entry of readdirSync(dist)) symlinkSync(join(dist, entry), join(dir, entry));
  if (!existsSync(join(dir, 'tower-database'))) symlinkSync(join(TOP, 'tower-database'), join(dir, 'tower-database'));
  return dir;
}

/** Serves the interface, starts Chromium with a fresh profile and opens the page. */
export async function startBrowser(options: StartOptions = {}): Promise<BrowserSession> {
  const served = options.withTowers ? servedWithTowers(options.distDir ?? process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST) : null;
  const removeServed = () => {
    if (served) rmSync(served, { recursive: true, force: true });
  };
  const server = await serveDist(served ?? options.distDir).catch((e) => {
    removeServed();
    throw e;
  });
  const profile = mkdtempSync(join(tmpdir(), 'kestrium-chromium-'));
  let context: BrowserContext | undefined;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: options.viewport ?? { width: 1366, height: 850 },
      acceptDownloads: true,
    });
  } catch (e) {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    removeServed();
    throw e;
  }
  // Nothing leaves the machine in tests: requests to other hosts (the maker's
  // service, fonts, tiles) get an empty answer instead of a DNS lookup.
  await context.route(
    (url) => url.hostname !== '127.0.0.1' && url.hostname !== 'localhost' && (url.protocol === 'http:' || url.protocol === 'https:'),
    (route) => route.fulfill({ status: 204, body: '' }),
  );
  const errors: string[] = [];
  const pageErrors: string[] = [];
  const entries = options.localStorage ?? {};
  await context.addInitScript((e: Record<string, string>) => {
    // Only on the first load of this session, so reloads keep what the page wrote.
    if (sessionStorage.getItem('__e2e_seeded')) return;
    sessionStorage.setItem('__e2e_seeded', '1');
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, entries);
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (e) => {
    errors.push(String(e));
    pageErrors.push(String(e));
  });
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  if (options.open !== false) await page.goto(server.url);
  const browser = context.browser() as Browser;
  return {
    browser,
    context,
    page,
    url: server.url,
    errors,
    pageErrors,
    async close() {
      await context!.close().catch(() => {});
      await server.close();
      rmSync(profile, { recursive: true, force: true });
      removeServed();
    },
  };
}

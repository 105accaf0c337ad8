// The page a browser flow of the sample case runs in: the sample files made
// when missing, Chromium on the built interface (welcome tour seen), a
// download folder of the flow's own, and screenshots when KESTRIUM_E2E_SHOTS
// names a folder. Everything it starts ends after the flow's last test.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';

export interface PageCase {
  /** The browser session (set once the flow's set-up has run). */
  readonly session: BrowserSession;
  /** The flow's download folder (kept when KESTRIUM_E2E_KEEP is set). */
  readonly out: string;
  /** The screenshot folder, when one is asked for. */
  readonly shots: string | undefined;
  /** Saves the download that `click` starts; its suggested name and where it went. */
  download(click: () => Promise<void>): Promise<{ name: string; path: string }>;
  /** A full-page screenshot named `name`, when screenshots are asked for. */
  shot(name: string): Promise<void>;
}

/** Registers the flow's set-up and clean-up; `name` names its download folder. */
export function pageCase(name: string): PageCase {
  const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
  const shots = process.env.KESTRIUM_E2E_SHOTS;
  let session: BrowserSession | undefined;
  let out = '';

  beforeAll(async () => {
    if (!existsSync(join(top, 'samples', 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
    out = mkdtempSync(join(tmpdir(), `kestrium-${name}-e2e-`));
    session = await startBrowser({
      distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
      viewport: { width: 1400, height: 1000 },
      localStorage: { vantrelWelcomeSeen: 'true' },
    });
  });

  afterAll(async () => {
    await session?.close();
    if (out && !process.env.KESTRIUM_E2E_KEEP) rmSync(out, { recursive: true, force: true });
    else if (out) console.log('downloads kept in', out);
  });

  const page: PageCase = {
    get session() {
      if (!session) throw new Error('the browser session is not started yet');
      return session;
    },
    get out() {
      return out;
    },
    shots,
    async download(click) {
      const [dl] = await Promise.all([page.session.page.waitForEvent('download'), click()]);
      const path = join(out, dl.suggestedFilename());
      await dl.saveAs(path);
      return { name: dl.suggestedFilename(), path };
    },
    async shot(shotName) {
      if (shots) await page.session.page.screenshot({ path: join(shots, `${shotName}.png`), fullPage: true });
    },
  };
  return page;
}

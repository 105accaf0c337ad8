// Figures for bench/image-forensics, measured through the view in Chromium:
// each busy-banner text is time-stamped in the page, so a step's time is the
// gap to the next one. Prints; asserts nothing.
import { it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser } from '../../e2e/browser';

it('image forensics benchmark', async () => {
  const work = mkdtempSync(join(tmpdir(), 'kestrium-forensics-bench-'));
  const lines: string[] = [];
  const s = await startBrowser({ localStorage: { vantrelWelcomeSeen: 'true' } });
  try {
    const big = join(work, 'big.png');
    // Noise does not compress: about 50 MB of PNG.
    execFileSync('convert', ['-size', '4100x4100', 'xc:', '+noise', 'Random', '-depth', '8', big]);
    execFileSync('convert', ['-size', '4000x3000', 'plasma:fractal', '-seed', '3', '-quality', '92', join(work, 'photo.jpg')]);
    execFileSync('heif-enc', ['-q', '60', '-o', join(work, 'photo.heic'), join(work, 'photo.jpg')], { stdio: 'ignore' });
    const page = s.page;
    await page.waitForSelector('nav[aria-label="Tabs"]');
    await page.click('button[aria-label="User Menu"]');
    await page.click('[role="menu"] >> text="Image Forensics"');
    await page.waitForSelector('h2:text("Image Forensics Module")');
    await page.evaluate(() => {
      const w = window as unknown as { __steps: [string, number][] };
      w.__steps = [];
      let last = '';
      new MutationObserver(() => {
        const t = document.querySelector('.ifx-busy')?.textContent ?? '';
        if (t !== last) w.__steps.push([(last = t), performance.now()]);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const heap = () => page.evaluate(() => (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0);
    const steps = async (title: string, run: () => Promise<void>) => {
      await page.evaluate(() => ((window as unknown as { __steps: unknown[] }).__steps.length = 0));
      let peak = 0;
      const timer = setInterval(() => void heap().then((h) => (peak = Math.max(peak, h)), () => undefined), 100);
      await run();
      await page.waitForSelector('.ifx-busy', { state: 'detached', timeout: 600_000 });
      clearInterval(timer);
      const list = await page.evaluate(() => (window as unknown as { __steps: [string, number][] }).__steps);
      lines.push(`${title}: ${(list[list.length - 1][1] - list[0][1]).toFixed(0)} ms, JS heap peak ${(peak / 1048576).toFixed(0)} MB`);
      for (let i = 0; i + 1 < list.length; i++) {
        if (list[i][0]) lines.push(`  ${list[i][0].replace('Processing...', '').trim()}: ${(list[i + 1][1] - list[i][1]).toFixed(0)} ms`);
      }
    };
    await steps(`intake of a ${(statSync(big).size / 1e6).toFixed(1)} MB PNG`, () => page.setInputFiles('[data-testid="ifx-file-input"]', big));
    // The floor for the hashing step: the system's own tools over the same bytes (read from the page cache).
    const tools = performance.now();
    execFileSync('md5sum', [big]);
    execFileSync('sha256sum', [big]);
    const hashing = lines.find((l) => l.includes('Calculating hashes'));
    const floor = performance.now() - tools;
    lines.push(`  md5sum + sha256sum of the same file: ${floor.toFixed(0)} ms` +
      (hashing ? ` (hashing in the view ${(Number(/: (\d+) ms/.exec(hashing)?.[1]) / floor).toFixed(1)}x that)` : ''));
    await steps('intake of a 4000 x 3000 HEIC (decoded on the worker, normalised)', () => page.setInputFiles('[data-testid="ifx-file-input"]', join(work, 'photo.heic')));
    await steps('intake of a 4000 x 3000 JPEG', () => page.setInputFiles('[data-testid="ifx-file-input"]', join(work, 'photo.jpg')));
    await page.click('button[role="tab"]:text("Advanced Analysis")');
    await steps('Run All Analyses on 4000 x 3000', () => page.click('button:text("Run All Analyses")'));
    await page.click('button[role="tab"]:text("Report")');
    await page.click('button:text("Generate Report")');
    await page.waitForSelector('text=Report Summary');
    const size = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const req = indexedDB.open('kestrium-image-forensics');
          req.onsuccess = () => {
            const all = req.result.transaction('imageForensicsReports').objectStore('imageForensicsReports').getAll();
            all.onsuccess = () => resolve(JSON.stringify(all.result).length);
          };
        }),
    );
    lines.push(`saved report: ${(size / 1024).toFixed(1)} KB`);
  } finally {
    await s.close();
    rmSync(work, { recursive: true, force: true });
    console.log(lines.join('\n'));
  }
});

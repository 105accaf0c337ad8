// Figures for bench/image-forensics, measured through the view in Chromium
// and in the desktop window: each busy-banner text is time-stamped in the
// page, so a step's time is the gap to the next one. Prints; asserts nothing.
import { afterAll, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { startBrowser } from '../../e2e/browser';
import { startDesktop, type DesktopSession } from '../../e2e/desktop';
import { canDropFromDesktop, dropFromDesktop } from '../../e2e/dropFromDesktop';

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
/** The system's own tools over the same bytes (read from the page cache): the floor for the hashing step. */
function toolsMs(file: string): number {
  const t = performance.now();
  execFileSync('md5sum', [file]);
  execFileSync('sha256sum', [file]);
  return performance.now() - t;
}

const work = mkdtempSync(join(tmpdir(), 'kestrium-forensics-bench-'));
const big = join(work, 'big.png');
afterAll(() => rmSync(work, { recursive: true, force: true }));

it('image forensics benchmark', async () => {
  const lines: string[] = [`Chromium, load ${load()}`];
  const s = await startBrowser({ localStorage: { vantrelWelcomeSeen: 'true' } });
  try {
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
    const hashing = lines.find((l) => l.includes('Calculating hashes'));
    // The bare hashing worker over the same picked file: the platform's read and the digests, nothing else.
    await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'bench-file';
      input.hidden = true;
      document.body.append(input);
    });
    await page.setInputFiles('#bench-file', big);
    const bare = await page.evaluate(
      (url) =>
        new Promise<number>((resolve) => {
          const t = performance.now();
          const w = new Worker(url, { type: 'module' });
          w.onmessage = (e: MessageEvent) => {
            if ('progress' in e.data) return;
            resolve(performance.now() - t);
            w.terminate();
          };
          w.postMessage({ file: document.querySelector<HTMLInputElement>('#bench-file')!.files![0] });
        }),
      '/assets/' + readdirSync(join('dist', 'assets')).find((f) => f.startsWith('evidenceHashWorker')),
    );
    const floor = toolsMs(big);
    lines.push(`  md5sum + sha256sum of the same file: ${floor.toFixed(0)} ms` +
      (hashing ? ` (hashing in the view ${(Number(/: (\d+) ms/.exec(hashing)?.[1]) / floor).toFixed(1)}x that)` : '') +
      `; the bare hashing worker ${bare.toFixed(0)} ms (${(bare / floor).toFixed(1)}x)`);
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
    console.log(lines.join('\n'));
  }
});

// The same photo dropped on the intake in the desktop window (a File made in
// the page first, as a drop hands one over), three times: the view's hashing
// step (drop to the hashes shown), the bare hashing worker over the same File
// (the platform's read and the digests, nothing else), md5sum + sha256sum.
// Then, three times, the photo dropped on the window from outside it, which
// the host hashes natively when the page asks (hostHashing), with md5sum +
// sha256sum right after it.
/**
 * Drops `file` on the window's intake from outside it (the host notes its
 * path), then times the page's call for its digests, which the host answers
 * natively: the call from the page to its answer, and the host's own read
 * and digests (its log line). WebKit hands the page no File for this drop,
 * so the page asks with the name, size and time a File of it would hold.
 */
async function hostHashing(app: DesktopSession, file: string): Promise<{ call: number; host: number }> {
  await dropFromDesktop(app, '.ifx-drop', [file]);
  const logged = app.hostLog().length;
  const facts = statSync(file);
  const call = await app.execAsync<number | string>(
    `const done = arguments[arguments.length - 1];
     const t = performance.now();
     window.__KESTRIUM__.invoke('hash_offered_file', { name: arguments[0], size: arguments[1], lastModified: arguments[2] })
       .then((r) => done(r && r.sha256 ? performance.now() - t : 'not hashed by the host'), (e) => done('error: ' + e));`,
    [basename(file), facts.size, Math.floor(facts.mtimeMs)],
  );
  if (typeof call !== 'number') throw new Error(`the host did not hash the dropped file: ${call}`);
  const line = /hashed an offered file of \d+ bytes in (\d+) ms/;
  for (let i = 0; i < 100 && !line.test(app.hostLog().slice(logged)); i++) await new Promise((r) => setTimeout(r, 100));
  return { call, host: Number(line.exec(app.hostLog().slice(logged))?.[1] ?? NaN) };
}

it('evidence hashing in the desktop window', async () => {
  if (!process.env.DISPLAY) return console.log('desktop window: no X display (run under xvfb-run)');
  const lines: string[] = [];
  let app: DesktopSession | null = null;
  try {
    app = await startDesktop();
    const menu = 'document.querySelector("button[aria-label=\'User Menu\']")';
    await app.waitFor(`document.readyState === "complete" && ${menu}`);
    await app.exec(`localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__old = true; location.reload();`);
    await new Promise((r) => setTimeout(r, 500));
    await app.waitFor(`!window.__old && document.readyState === "complete" && ${menu}`);
    await app.exec(`${menu}.click();`);
    await app.waitFor('[...document.querySelectorAll("[role=menu] *")].some((el) => el.textContent === "Image Forensics")');
    await app.exec('[...document.querySelectorAll("[role=menu] button, [role=menu] [role=menuitem]")].find((el) => el.textContent.includes("Image Forensics")).click();');
    await app.waitFor('document.querySelector(".ifx-drop")', 30_000);
    await app.exec(`window.__photo = new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], 'big.png', { type: 'image/png' });`,
      [readFileSync(big).toString('base64')]);
    const worker = 'kestrium://app/assets/' + readdirSync(join('dist', 'assets')).find((f) => f.startsWith('evidenceHashWorker'));
    for (let round = 1; round <= 3; round++) {
      await new Promise((r) => setTimeout(r, 2000));
      const before = load();
      await app.exec(`window.__steps = [];
        let last = '';
        window.__watch = new MutationObserver(() => {
          const t = document.querySelector('.ifx-busy span')?.textContent ?? '';
          if (t !== last) window.__steps.push([(last = t), performance.now()]);
        });
        window.__watch.observe(document.body, { subtree: true, childList: true, characterData: true });
        const dt = new DataTransfer();
        dt.items.add(window.__photo);
        window.__t0 = performance.now();
        document.querySelector('.ifx-drop').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));`);
      await app.waitFor('window.__steps.length > 0 && !document.querySelector(".ifx-busy")', 600_000);
      const steps = await app.exec<[string, number][]>('window.__watch.disconnect(); return [["drop", window.__t0], ...window.__steps];');
      const at = (text: string) => steps.find(([t]) => t.startsWith(text))?.[1] ?? NaN;
      const hashing = at('Extracting EXIF') - steps[0][1];
      const rest = steps[steps.length - 1][1] - at('Extracting EXIF');
      await app.exec(`window.__bare = null;
        const t = performance.now();
        const w = new Worker(arguments[0], { type: 'module' });
        w.onmessage = (e) => { if (!('progress' in e.data)) { window.__bare = performance.now() - t; w.terminate(); } };
        w.postMessage({ file: window.__photo });`, [worker]);
      await app.waitFor('window.__bare !== null', 120_000);
      const bare = await app.exec<number>('return window.__bare;');
      const floor = toolsMs(big);
      lines.push(`desktop window, round ${round}, load ${before}: drop to the hashes shown ${hashing.toFixed(0)} ms ` +
        `(${(hashing / floor).toFixed(1)}x md5sum + sha256sum ${floor.toFixed(0)} ms); the bare hashing worker ${bare.toFixed(0)} ms ` +
        `(${(bare / floor).toFixed(1)}x); EXIF and normalising after it ${rest.toFixed(0)} ms`);
    }
    // After the view's rounds, so its drops meet no drop of this kind between them.
    for (let round = 1; round <= 3 && canDropFromDesktop(); round++) {
      await new Promise((r) => setTimeout(r, 2000));
      const before = load();
      const byHost = await hostHashing(app, big);
      const floor = toolsMs(big);
      lines.push(`desktop window, dropped from outside it and hashed by the host, round ${round}, load ${before}: the page's call to the digests ` +
        `${byHost.call.toFixed(0)} ms (${(byHost.call / floor).toFixed(1)}x md5sum + sha256sum ${floor.toFixed(0)} ms); ` +
        `the host's read and digests ${byHost.host} ms (${(byHost.host / floor).toFixed(1)}x)`);
    }
  } finally {
    await app?.close().catch(() => undefined);
    console.log(lines.join('\n'));
  }
});

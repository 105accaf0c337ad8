// Image forensics in Chromium: a JPEG and a HEIC taken in (hashes equal to
// sha256sum of the picked bytes, the HEIC decoded on its worker), error level
// analysis brighter where a region was re-saved, Run All on a large photo,
// and the report PDF rendered by pdftoppm.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { startBrowser, type BrowserSession } from './browser';

let s: BrowserSession;
let page: Page;
let work: string;

const sha256 = (path: string) => execFileSync('sha256sum', [path], { encoding: 'utf8' }).split(' ')[0];
const md5 = (path: string) => execFileSync('md5sum', [path], { encoding: 'utf8' }).split(' ')[0];

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'kestrium-forensics-e2e-'));
  // A noisy scene saved at quality 95, with its right half pasted from a
  // quality-20 copy: the pasted half carries other compression errors.
  execFileSync('convert', ['-size', '480x320', 'plasma:fractal', '-seed', '7', '-blur', '0x1', join(work, 'scene.png')]);
  execFileSync('convert', [join(work, 'scene.png'), '-quality', '20', join(work, 'low.jpg')]);
  execFileSync('convert', [join(work, 'scene.png'), '(', join(work, 'low.jpg'), '-crop', '240x320+240+0', ')', '-geometry', '+240+0', '-composite', '-quality', '95', join(work, 'spliced.jpg')]);
  execFileSync('exiftool', ['-q', '-overwrite_original', '-Make=Acme', '-DateTimeOriginal=2025:03:05 14:22:10', join(work, 'spliced.jpg')]);
  execFileSync('heif-enc', ['-q', '80', '-o', join(work, 'phone.heic'), join(work, 'scene.png')], { stdio: 'ignore' });
  execFileSync('convert', ['-size', '1920x1080', 'gradient:navy-orange', '-quality', '85', join(work, 'large.jpg')]);
  writeFileSync(join(work, 'notes.txt'), 'not a photo');
  // A PNG signature over bytes that are no image.
  writeFileSync(join(work, 'broken.png'), Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(300_000, 7)]));
  s = await startBrowser({ localStorage: { vantrelWelcomeSeen: 'true' } });
  page = s.page;
  await page.waitForSelector('nav[aria-label="Tabs"]');
  await page.click('button[aria-label="User Menu"]');
  await page.click('[role="menu"] >> text="Image Forensics"');
  await page.waitForSelector('h2:text("Image Forensics Module")');
}, 120_000);

afterAll(async () => {
  await s?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const idle = () => page.waitForSelector('.ifx-busy', { state: 'detached', timeout: 90_000 });

const storedCount = () =>
  page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const req = indexedDB.open('kestrium-image-forensics');
        req.onsuccess = () => {
          const get = req.result.transaction('imageForensicsEvidence').objectStore('imageForensicsEvidence').count();
          get.onsuccess = () => resolve(get.result);
        };
      }),
  );

describe('image forensics', () => {
  it('takes in a JPEG, a text file and a HEIC with hashes of the picked bytes', async () => {
    // Sizes of the blobs given an object URL: an image element showing the picked file would read it all on the page.
    await page.evaluate(() => {
      const w = window as unknown as { __urlSizes: number[] };
      w.__urlSizes = [];
      const create = URL.createObjectURL.bind(URL);
      URL.createObjectURL = (b: Blob | MediaSource) => {
        w.__urlSizes.push(b instanceof Blob ? b.size : -1);
        return create(b);
      };
    });
    await page.setInputFiles('[data-testid="ifx-file-input"]', [join(work, 'spliced.jpg'), join(work, 'notes.txt'), join(work, 'phone.heic')]);
    await idle();
    await page.waitForSelector('text=2 image(s)');
    expect(await page.textContent('.ifx-error')).toContain('File notes.txt is not an image');
    // The HEIC is active: its hash is that of the HEIC bytes, its preview the JPEG copy.
    expect(await page.textContent('.ifx-hashes')).toContain(sha256(join(work, 'phone.heic')));
    expect(await page.textContent('.ifx-hashes')).toContain(md5(join(work, 'phone.heic')));
    const preview = await page.locator('.ifx-thumb.active img').getAttribute('src');
    expect(preview).toMatch(/^data:image\/jpeg;base64,/);
    const custody = await page.locator('.ifx-custody li strong').allTextContents();
    expect(custody).toEqual(['Image uploaded', 'Hash verification completed', 'EXIF metadata extracted']);
    // The strip showed the normalised copies only: the JPEG never went through an object URL. (The HEIC
    // does once, when the metadata reader finds no size in it and the platform is asked to decode it.)
    const urlSizes = await page.evaluate(() => (window as unknown as { __urlSizes: number[] }).__urlSizes);
    expect(urlSizes).not.toContain(statSync(join(work, 'spliced.jpg')).size);
    // Saved in IndexedDB, not local storage.
    expect(await storedCount()).toBe(2);
  }, 120_000);

  it('refuses a file that does not decode and keeps the evidence as it was', async () => {
    await page.setInputFiles('[data-testid="ifx-file-input"]', join(work, 'broken.png'));
    await idle();
    expect(await page.textContent('.ifx-error')).toContain('Failed to load image');
    expect(await page.textContent('.ifx-strip h4')).toContain('2 image(s)');
    expect((await page.locator('.ifx-thumb-name').allTextContents()).filter((n) => n.includes('broken.png'))).toEqual([]);
    expect(await page.textContent('.ifx-tab h4')).toBe('Active Evidence: phone.heic');
    expect(await storedCount()).toBe(2);
    await page.click('.ifx-error button[aria-label="Close"]');
  }, 120_000);

  it('reads EXIF and finds the re-saved half with error level analysis', async () => {
    await page.click('.ifx-thumb-pick:has-text("spliced.jpg")');
    expect(await page.textContent('.ifx-hashes')).toContain(sha256(join(work, 'spliced.jpg')));
    await page.click('button[role="tab"]:text("EXIF & Metadata")');
    await page.click('button:text("Analyze EXIF")');
    await idle();
    const exif = await page.textContent('.ifx-grid');
    expect(exif).toContain('Make: Acme');
    expect(exif).toContain('Modified: not present');
    await page.click('button[role="tab"]:text("Advanced Analysis")');
    await page.click('button:text("Run ELA")');
    await idle();
    const [left, right] = await page.evaluate(async () => {
      const img = document.querySelector<HTMLImageElement>('img[alt="Error level analysis"]')!;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      const mean = (x: number) => {
        const d = ctx.getImageData(x, 0, 200, c.height).data;
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum += d[i];
        return sum / (d.length / 4);
      };
      return [mean(20), mean(260)];
    });
    expect(right).not.toBeCloseTo(left, 0);
  }, 120_000);

  it('runs every analysis on a full-HD photo and exports the report', async () => {
    await page.click('button[role="tab"]:text("Image Intake")');
    await page.setInputFiles('[data-testid="ifx-file-input"]', join(work, 'large.jpg'));
    await idle();
    await page.click('button[role="tab"]:text("Deepfake Detection")');
    await page.click('button:text("Detect Deepfake")');
    await idle();
    expect(await page.textContent('.ifx-panel')).toContain('✓ Authentic');
    await page.click('button[role="tab"]:text("Advanced Analysis")');
    await page.click('button:text("Run All Analyses")');
    await idle();
    const body = await page.textContent('.ifx-body');
    expect(body).toContain('Artifacts Found: 32400');
    expect(body).toContain('Compression Level: high');
    // Block artifacts are always hit, so the risk is at least one indicator in six.
    expect(Number(/Splicing Risk Score: (\d+)%/.exec(body ?? '')?.[1])).toBeGreaterThanOrEqual(17);
    expect(body).toContain('Not performed');
    await page.click('button[role="tab"]:text("Report")');
    await page.click('button:text("Generate Report")');
    await page.waitForSelector('text=Report Summary');
    const report = await page.evaluate(
      () =>
        new Promise<string>((resolve) => {
          const req = indexedDB.open('kestrium-image-forensics');
          req.onsuccess = () => {
            const all = req.result.transaction('imageForensicsReports').objectStore('imageForensicsReports').getAll();
            all.onsuccess = () => resolve(JSON.stringify(all.result));
          };
        }),
    );
    expect(report.length).toBeLessThan(100_000);
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('button:text("Export PDF")')]);
    expect(dl.suggestedFilename()).toMatch(/^forensics-report-large_jpg-\d+\.pdf$/);
    const pdf = join(work, 'report.pdf');
    await dl.saveAs(pdf);
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
    expect(text).toContain('Image Forensics Report');
    expect(text).toContain('Evidence: large.jpg');
    expect(text).toMatch(/Deepfake Probability: \d+\.\d% \(heuristic estimate\)/);
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', pdf, join(work, 'page')]);
    expect(readFileSync(join(work, 'page-1.png')).length).toBeGreaterThan(1000);
  }, 180_000);
});

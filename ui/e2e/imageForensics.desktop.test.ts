// The real window: a JPEG and a HEIC photo dropped on the image forensics
// intake are hashed, decoded (the HEIC on its worker) and kept in IndexedDB,
// and an analysis runs on the active photo; a file dropped on the window from
// outside it is one the host hashes when the page asks, and only it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { canDropFromDesktop, dropFromDesktop } from './dropFromDesktop';

let work: string;

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'kestrium-forensics-desktop-'));
  execFileSync('convert', ['-size', '640x480', 'plasma:fractal', '-seed', '5', '-quality', '90', join(work, 'scene.jpg')]);
  execFileSync('heif-enc', ['-q', '70', '-o', join(work, 'phone.heic'), join(work, 'scene.jpg')], { stdio: 'ignore' });
});

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

const app = desktopWindow('document.querySelector("button[aria-label=\'User Menu\']")');

const sha256 = (path: string) => execFileSync('sha256sum', [path], { encoding: 'utf8' }).split(' ')[0];
const md5 = (path: string) => execFileSync('md5sum', [path], { encoding: 'utf8' }).split(' ')[0];

/** Opens the image forensics view (from the user menu) on its intake tab. */
async function openIntake(): Promise<void> {
  const intakeTab = '[...document.querySelectorAll("button[role=tab]")].find((b) => b.textContent === "Image Intake")';
  if (!(await app.exec<boolean>(`return !!${intakeTab};`))) {
    await app.exec('document.querySelector("button[aria-label=\'User Menu\']").click();');
    await app.waitFor('[...document.querySelectorAll("[role=menu] *")].some((el) => el.textContent === "Image Forensics")');
    await app.exec('[...document.querySelectorAll("[role=menu] button, [role=menu] [role=menuitem]")].find((el) => el.textContent.includes("Image Forensics")).click();');
    await app.waitFor(intakeTab, 30_000);
  }
  await app.exec(`${intakeTab}.click();`);
  await app.waitFor('document.querySelector(".ifx-drop")', 30_000);
}

describe('image forensics in the desktop window', () => {
  it('takes in a JPEG and a HEIC and runs an analysis', async () => {
    await openIntake();
    const files = ['scene.jpg', 'phone.heic'].map((n) => ({ name: n, base64: readFileSync(join(work, n)).toString('base64'), type: n.endsWith('.jpg') ? 'image/jpeg' : '' }));
    await app.exec(
      `const dt = new DataTransfer();
       for (const f of arguments[0]) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
       document.querySelector('.ifx-drop').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));`,
      [files],
    );
    await app.waitFor('document.querySelectorAll(".ifx-thumb").length === 2 && !document.querySelector(".ifx-busy")', 60_000);
    expect(await app.exec<string | null>('return document.querySelector(".ifx-error")?.textContent ?? null;')).toBeNull();
    expect(await app.exec<string>('return document.querySelector(".ifx-hashes").textContent;')).toContain(sha256(join(work, 'phone.heic')));
    expect(await app.exec<string>('return document.querySelector(".ifx-thumb.active img").getAttribute("src").slice(0, 23);')).toBe('data:image/jpeg;base64,');

    const stored = await app.execAsync<number | string>(
      `const done = arguments[arguments.length - 1];
       const req = indexedDB.open('kestrium-image-forensics');
       req.onerror = () => done('error: ' + req.error);
       req.onsuccess = () => { const c = req.result.transaction('imageForensicsEvidence').objectStore('imageForensicsEvidence').count(); c.onsuccess = () => done(c.result); };`,
    );
    expect(stored).toBe(2);
    expect(await app.exec<number>('return document.querySelectorAll(".ifx-unsaved").length;')).toBe(0);

    await app.exec('[...document.querySelectorAll("button[role=tab]")].find((b) => b.textContent === "Source Tracking").click();');
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Track Source").click();');
    await app.waitFor('document.querySelector(".ifx-hash")', 30_000);
    expect(await app.exec<string>('return document.querySelector(".ifx-hash").textContent;')).toMatch(/^[01]{64}$/);
    await app.waitForPaint();
    expect(pngStats(await app.screenshot()).distinctColors).toBeGreaterThan(20);
  });

  it('has the host hash a file dropped on the window, and only that file as it was dropped', async () => {
    if (!canDropFromDesktop()) return console.log('no drop from the desktop here (kestrium_drag_source or xdotool missing)');
    const photo = join(work, 'dropped photo.png');
    // Noise does not compress: a few megabytes, more than one of the host's reads.
    execFileSync('convert', ['-size', '1400x1400', 'xc:', '+noise', 'Random', '-depth', '8', photo]);
    expect(statSync(photo).size).toBeGreaterThan(4 * 1024 * 1024);
    const never = join(work, 'never dropped.png');
    writeFileSync(never, 'beside the dropped photo, never dropped');
    await openIntake();
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    // What the page may ask of the host: a file by the name, size and time it holds of it.
    const ask = (path: string, name = basename(path), facts = statSync(path)) =>
      app.execAsync<unknown>(
        `const done = arguments[arguments.length - 1];
         window.__KESTRIUM__.invoke('hash_offered_file', { name: arguments[0], size: arguments[1], lastModified: arguments[2] }).then(done, (e) => done('error: ' + e));`,
        [name, facts.size, Math.floor(facts.mtimeMs)],
      );
    expect(await ask(photo)).toBeNull();
    const logged = app.hostLog().length;
    await dropFromDesktop(app, '.ifx-drop', [photo]);
    expect(await ask(photo)).toEqual({ md5: md5(photo), sha256: sha256(photo) });
    expect(app.hostLog().slice(logged)).toContain(`kestrium: hashed an offered file of ${statSync(photo).size} bytes`);
    expect(await ask(never)).toBeNull();
    expect(await ask(never, never)).toBeNull();
    // Changed on disk after the drop: what the page holds of it no longer fits.
    const dropped = statSync(photo);
    await new Promise((r) => setTimeout(r, 20));
    writeFileSync(photo, readFileSync(photo).reverse());
    expect(await ask(photo, basename(photo), dropped)).toBeNull();
  });
});

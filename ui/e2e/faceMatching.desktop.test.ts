// Face matching in the real desktop window (WebKitGTK, no GPU): the models
// and the WASM binaries come from the embedded assets under the host's content
// policy; enrol a suspect from a sample photo and find them in another copy.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';

const fixtures = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', 'media', 'fixtures');

let work: string;

/** Hands a photo to one of the view's hidden file inputs, as a pick would. */
function pick(testId: string, file: string): Promise<unknown> {
  return app.exec(
    `const data = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const dt = new DataTransfer();
     dt.items.add(new File([data], arguments[2], { type: 'image/jpeg' }));
     const input = document.querySelector('[data-testid="' + arguments[1] + '"]');
     input.files = dt.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
    [readFileSync(file).toString('base64'), testId, file.split('/').pop()],
  );
}

const text = (s: string) => `document.body.textContent.includes(${JSON.stringify(s)})`;

beforeAll(async () => {
  if (!existsSync(join(fixtures, 'sample1.jpg'))) throw new Error('missing face fixtures: run scripts/build (scripts/gen-models) first');
  work = mkdtempSync(join(tmpdir(), 'kestrium-face-desktop-'));
  execFileSync('convert', [join(fixtures, 'sample1.jpg'), '-resize', '1200x', '-quality', '90', join(work, 'suspect.jpg')]);
  execFileSync('convert', [join(fixtures, 'sample1.jpg'), '-resize', '900x', '-quality', '70', join(work, 'cctv.jpg')]);
});

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

const app = desktopWindow('document.querySelector(\'button[aria-label="User Menu"]\')');

beforeAll(async () => {
  await app.exec(`document.querySelector('button[aria-label="User Menu"]').click();`);
  await app.waitFor(`document.querySelector('[role="menu"]')`);
  await app.exec(
    `[...document.querySelectorAll('[role="menu"] *')].find((e) => e.textContent.trim() === 'Face Matching' && e.closest('button,[role="menuitem"]')).click();`,
  );
  await app.waitFor(text('Face Matching & Recognition System'));
});

describe('face matching in the desktop window', () => {
  it('enrols and matches on the embedded models', async () => {
    await pick('profile-input', join(work, 'suspect.jpg'));
    await app.waitFor(`document.querySelector('section[aria-labelledby="fm-profile-title"] .fm-badge')`, 120_000);
    await app.exec(
      `const input = [...document.querySelectorAll('label')].find((l) => l.textContent.includes('Suspect Name')).querySelector('input');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'Desktop Suspect');
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await app.exec(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('ডাটাবেজে সেভ করুন')).click();`);
    await app.waitFor(text('Face Database (1)'), 60_000);

    const started = Date.now();
    await pick('query-input', join(work, 'cctv.jpg'));
    await app.waitFor(`document.querySelector('[data-testid="face-match"]') || document.querySelector('section[aria-labelledby="fm-query-title"] [role="alert"]')`, 60_000);
    const searchMs = Date.now() - started;
    const result = await app.exec<{ name: string; score: string; alert: string; backend: string | null }>(
      `const m = document.querySelector('[data-testid="face-match"]');
       const alert = document.querySelector('section[aria-labelledby="fm-query-title"] [role="alert"]');
       return {
         name: m ? m.querySelector('.fm-match-name').textContent : '',
         score: m ? m.querySelector('.fm-score strong').textContent : '',
         alert: alert ? alert.textContent : '',
         backend: document.querySelector('.face-matching').getAttribute('data-face-backend'),
       };`,
    );
    if (process.env.KESTRIUM_SHOT_DIR) writeFileSync(join(process.env.KESTRIUM_SHOT_DIR, 'face-matching-desktop.png'), await app.screenshot());
    expect(result.alert).toBe('');
    expect(result.name).toBe('Desktop Suspect');
    expect(Number(result.score.replace('% Match', ''))).toBeGreaterThanOrEqual(72);
    // The fast backend started from the embedded binaries; the CPU fallback would take 10-30 s a photo.
    expect(result.backend).toBe('wasm');
    console.log(`desktop face search: ${searchMs} ms on ${result.backend}, ${result.score}`);
  });
});

// The real window: a workbook dropped on the wrong panel is refused with the
// panel that fits, nothing is added, and the right file afterwards imports.
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = desktopWindow('document.querySelector("[data-section=mfs]")');

const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

async function drop(panel: string, file: string) {
  const f = { name: file.split('/').pop(), base64: readFileSync(join(top, 'samples', file)).toString('base64') };
  await app.exec(
    `const f = arguments[0];
     const dt = new DataTransfer();
     dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: arguments[1] }));
     const zone = document.querySelector('[data-upload-panel=' + arguments[2] + '] .upload-dropzone');
     for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));`,
    [f, XLSX, panel],
  );
}

const linesOf = (panel: string) =>
  app.exec<string[][]>(
    `return [...document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item')].map((el) => [el.dataset.status, el.querySelector('.upload-message').textContent]);`,
  );

describe('a wrong-panel drop in the desktop window', () => {
  it('refuses a CDR workbook on the bKash panel, then imports it on the CDR panel', async () => {
    await app.exec(`for (const k of ['cdr', 'mfs']) {
      const head = document.querySelector('[data-section=' + k + '] .sidebar-section-head');
      if (head.getAttribute('aria-expanded') !== 'true') head.click();
    }`);
    await app.waitFor('document.querySelector("[data-upload-panel=bkash] .upload-dropzone")', 30_000);

    await drop('bkash', 'cdr/GP_CDR_01711223344.xlsx');
    await app.waitFor('document.querySelector("[data-upload-panel=bkash] [data-status=error]")', 30_000);
    expect(await linesOf('bkash')).toEqual([['error', 'This looks like a CDR workbook; drop it on the CDR panel.']]);
    expect(await app.exec<number>('return document.querySelectorAll("[data-upload-panel=bkash] .upload-file").length;')).toBe(0);

    await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-dropzone")', 30_000);
    await drop('cdr', 'cdr/GP_CDR_01711223344.xlsx');
    await app.waitFor('document.querySelector("[data-upload-panel=cdr] [data-status=success]")', 60_000);
    expect(await linesOf('cdr')).toEqual([['success', '744 records added.']]);
    await app.waitFor('document.querySelector("main[data-content-view=data]")', 30_000);
    // KESTRIUM_E2E_KEEP=<file> keeps a screenshot of the window for a look.
    if (process.env.KESTRIUM_E2E_KEEP) {
      await app.waitForPaint();
      writeFileSync(process.env.KESTRIUM_E2E_KEEP, await app.screenshot());
    }
  });
});

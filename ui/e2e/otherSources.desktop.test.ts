// The real window: the sample VoIP log, statements and chat export dropped on
// their sidebar panels are imported.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = desktopWindow('document.querySelector("[data-section=voip]")');

async function drop(panel: string, files: string[], type: string) {
  const list = files.map((p) => ({ name: p.split('/').pop(), base64: readFileSync(join(top, 'samples', p)).toString('base64') }));
  await app.exec(
    `const dt = new DataTransfer();
     for (const f of arguments[0]) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: arguments[1] }));
     const zone = document.querySelector('[data-upload-panel=' + arguments[2] + '] .upload-dropzone');
     for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));`,
    [list, type, panel],
  );
}

const linesOf = (panel: string) =>
  app.exec<string[][]>(
    `return [...document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item')].map((el) => [el.dataset.status, el.querySelector('.upload-message').textContent]);`,
  );

const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

describe('other source panels in the desktop window', () => {
  it('imports the VoIP, Nagad and bKash samples and the WhatsApp export', async () => {
    await app.exec('for (const k of ["voip", "mfs", "whatsapp"]) document.querySelector("[data-section=" + k + "] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=voip] .upload-dropzone") && document.querySelector("[data-upload-panel=bkash] .upload-dropzone") && document.querySelector("[data-upload-panel=whatsapp] .upload-dropzone")', 30_000);

    await drop('voip', ['voip/VoIP_09638112233.xlsx'], XLSX);
    await app.waitFor('document.querySelector("[data-upload-panel=voip] [data-status=success]")', 30_000);
    expect(await linesOf('voip')).toEqual([['success', '40 records added.']]);

    await drop('nagad', ['mobile_money/Nagad_Statement_01711223344.xlsx'], XLSX);
    await drop('bkash', ['mobile_money/bKash_Statement_01713667788.xlsx', 'mobile_money/bKash_Statement_01819556677.xlsx'], XLSX);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=bkash] [data-status=success]").length === 2 && document.querySelector("[data-upload-panel=nagad] [data-status=success]")', 30_000);
    for (const [status, message] of [...(await linesOf('nagad')), ...(await linesOf('bkash'))]) {
      expect(status).toBe('success');
      expect(message).toMatch(/^[1-9]\d* records added\.$/);
    }

    await drop('whatsapp', ['whatsapp/WhatsApp Chat with Karim.txt'], 'text/plain');
    await app.waitFor('document.querySelector("main[data-content-view=whatsappDataView]")', 30_000);
  });
});

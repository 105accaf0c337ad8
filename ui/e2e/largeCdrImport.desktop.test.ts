// A 100,000-row CDR workbook in the real desktop window (WebKitGTK): the
// module worker and the WebAssembly reader must load from the embedded assets
// under the host's content policy, or the general reader would silently take
// over.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { largeCdrWorkbook, WORKER_PROBE } from './fixtures/largeCdrWorkbook';

const ROWS = 100_000;

const app = desktopWindow('window.__KESTRIUM__ && document.querySelector(\'[data-section="cdr"]\')');

describe('large CDR workbook in the desktop window', () => {
  it('reads the sheet with the WebAssembly reader on the module worker and imports every row', async () => {
    // Worker is looked up when the file is read, so wrapping it now is early enough.
    await app.exec(WORKER_PROBE);
    await app.exec(`document.querySelector('[data-section="cdr"] .sidebar-section-head').click();`);
    await app.waitFor(`document.querySelector('[data-upload-panel="cdr"] .upload-dropzone')`);

    const bytes = largeCdrWorkbook(ROWS);
    const dropped = await app.exec<string>(
      `const data = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const file = new File([data], 'GP_CDR_large.xlsx', { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
       const dt = new DataTransfer();
       dt.items.add(file);
       const zone = document.querySelector('[data-upload-panel="cdr"] .upload-dropzone');
       for (const type of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
       return String(file.size);`,
      [bytes.toString('base64')],
    );
    expect(Number(dropped)).toBe(bytes.length);

    await app.waitFor(`document.body.textContent.includes('${ROWS} records added.')`, 280_000);
    const probe = await app.exec<Record<string, unknown>>('return window.__sheetWorkerProbe;');
    expect(probe.created).toBe(1);
    expect(probe.batches).toBeGreaterThan(20);
    expect(probe.closing).toBe(1);
    expect(probe.reader).toBe('webassembly');
    expect(probe.errors).toEqual([]);
    if (process.env.KESTRIUM_SHOT_DIR) writeFileSync(join(process.env.KESTRIUM_SHOT_DIR, 'large-cdr-desktop.png'), await app.screenshot());
  }, 300_000);
});

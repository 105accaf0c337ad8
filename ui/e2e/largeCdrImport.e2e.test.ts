// A large CDR workbook dropped on the CDR panel in Chromium: it must be read
// by the WebAssembly reader on the module worker (not by the general reader,
// which would hide a broken module, nor on the interface thread, which would
// hide a broken worker) and import with progress.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, zoneOf } from './dropFiles';
import { LARGE_CDR_ROWS, largeCdrWorkbook, WORKER_PROBE } from './fixtures/largeCdrWorkbook';

let session: BrowserSession;

beforeAll(async () => {
  session = await startBrowser({ open: false, localStorage: { vantrelWelcomeSeen: 'true' } });
  await session.context.addInitScript(WORKER_PROBE);
  await session.page.goto(session.url);
});

afterAll(async () => {
  await session?.close();
});

describe('large CDR workbook in the browser', () => {
  it('reads the sheet with the WebAssembly reader on the module worker and imports every row with progress', async () => {
    const { page } = session;
    const bytes = largeCdrWorkbook();
    expect(bytes.length).toBeGreaterThanOrEqual(5_242_880);

    await page.click('[data-section="cdr"] .sidebar-section-head');
    const panel = page.locator('[data-upload-panel="cdr"]');
    await panel.getByText('Upload & Tag CDR Files').waitFor();

    await dropOnPage(page, zoneOf('cdr'), [fileOf('GP_CDR_large.xlsx', bytes)]);

    await panel.getByText(`${LARGE_CDR_ROWS} records added.`).waitFor({ timeout: 90_000 });
    const probe = await page.evaluate(() => (window as unknown as { __sheetWorkerProbe: Record<string, unknown> }).__sheetWorkerProbe);
    expect(probe.created).toBe(1);
    expect(probe.batches).toBeGreaterThan(1);
    expect(probe.closing).toBe(1);
    expect(probe.reader).toBe('webassembly');
    expect(probe.errors).toEqual([]);
    expect(probe.messages).toEqual(expect.arrayContaining(['Reading file... 0%', 'Parsing Excel... 45%']));
    expect(session.pageErrors).toEqual([]);
  });
});

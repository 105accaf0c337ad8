// The case survives the page: files dropped in the real window come back,
// with the user's renames, after the page's process is killed and after a
// reload; a kept file that cannot be read is named; a new start only offers
// the last case, and "Clear all" removes the kept copies. A case with a chat
// export and a tower list comes back after a real kill of the page's process,
// its records on the dropped list's towers (not the built-in ones).
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDesktop, type DesktopSession } from './desktop';
import { dropInWindow, ensureSamples, sampleFile, zoneOf } from './dropFiles';
import { CHAT, CHAT_TOAST, DROPPED_ONLY_SITES, PLACED_CDR, TOWER_LIST, TOWER_ZONE } from './recoveryCase';

const FRAME_READY = 'window.__KESTRIUM__ && document.querySelector(".app-frame")';

const kept = (app: DesktopSession) =>
  app.execAsync<{ panel: string; name: string; sourceName: string; bound: boolean }[]>(
    `const done = arguments[arguments.length - 1];
     const req = indexedDB.open('kestriumCase');
     req.onupgradeneeded = () => req.result.createObjectStore('files', { keyPath: 'key', autoIncrement: true });
     req.onsuccess = () => {
       const all = req.result.transaction('files').objectStore('files').getAll();
       all.onsuccess = () => {
         req.result.close();
         done(all.result.map((r) => ({ panel: r.panel, name: r.name, sourceName: r.sourceName, bound: !!r.fileId })));
       };
       all.onerror = () => done([]);
     };
     req.onerror = () => done([]);`);

const sourceNames = (app: DesktopSession, panel: string) =>
  app.exec<string[]>(`return [...document.querySelectorAll('[data-upload-panel=${panel}] .upload-source-name')].map((b) => b.textContent);`);

const openSections = (app: DesktopSession, keys: string[] = ['cdr', 'sms']) =>
  app.exec(`for (const k of ${JSON.stringify(keys)}) {
    const head = document.querySelector('[data-section=' + k + '] .sidebar-section-head');
    if (head && head.getAttribute('aria-expanded') !== 'true') head.click();
  }`);

const banner = (app: DesktopSession, kind: string) =>
  app.waitFor(`document.querySelector('[data-case-recovery=${kind}]')`, 60_000)
    .then(() => app.exec<string>(`return document.querySelector('[data-case-recovery=${kind}] .case-recovery-text').textContent;`));

/** Kills the page's web process and waits until the host has served the interface again. */
async function killPageAndWaitForReload(app: DesktopSession): Promise<void> {
  const served = () => (app.hostLog().match(/ request kestrium:\/\/app\/index\.html/g) ?? []).length;
  const before = served();
  expect(app.crashPage().length).toBeGreaterThan(0);
  await app.waitForLog(/the page's web process stopped \(it crashed\); loading the interface again/);
  const until = Date.now() + 30_000;
  while (served() <= before && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
  expect(served()).toBeGreaterThan(before);
}

describe('the window after its page\'s process is killed', () => {
  it('loads the interface again, told that the page had stopped', async () => {
    const app = await startDesktop({ env: { KESTRIUM_TRACE_REQUESTS: '1' } });
    try {
      await app.waitFor(FRAME_READY);
      await killPageAndWaitForReload(app);
    } finally {
      await app.close();
    }
  });
});

describe('the case after a crash, a reload and a new start', () => {
  it('restores the kept files, names one it cannot read, and offers the case on a new start', async () => {
    ensureSamples();
    const root = mkdtempSync(join(tmpdir(), 'kestrium-case-'));
    let app = await startDesktop({ root });
    try {
      await app.waitFor(FRAME_READY);
      await openSections(app);
      await dropInWindow(app, zoneOf('cdr'), [sampleFile('cdr/GP_CDR_01711223344.xlsx')]);
      await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-source-name").length === 1', 60_000);
      await openSections(app);
      await dropInWindow(app, zoneOf('sms'), [sampleFile('sms/SMS_01711223344.xlsx')]);
      await app.waitFor('document.querySelectorAll("[data-upload-panel=sms] .upload-source-name").length === 1', 60_000);
      // The user's rename of the first file.
      await app.exec(`document.querySelector('[data-upload-panel=cdr] .upload-source-name').click();`);
      await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-edit input")');
      await app.exec(`const input = document.querySelector('[data-upload-panel=cdr] .upload-edit input');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'Suspect A');
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`);
      const before = await sourceNames(app, 'cdr');
      expect(before).toEqual(['Suspect A']);
      const until = Date.now() + 20_000;
      for (;;) {
        const k = await kept(app);
        if (k.length === 2 && k.every((f) => f.bound) && k.some((f) => f.sourceName === 'Suspect A')) break;
        if (Date.now() > until) throw new Error('the keeper did not follow the stores: ' + JSON.stringify(k));
        await new Promise((r) => setTimeout(r, 200));
      }

      // The host loads the page as after a crash of its process (the next
      // test kills the process itself): the window comes back with the case.
      await app.reloadAsAfterCrash();
      await app.waitFor(`${FRAME_READY} && window.__KESTRIUM__.app.startReason === 'crash'`, 60_000);
      expect(await banner(app, 'restored')).toBe('The view stopped unexpectedly. Your case was restored: 1 CDR file, 1 SMS file.');
      await openSections(app);
      await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-source-name").length === 1', 30_000);
      expect(await sourceNames(app, 'cdr')).toEqual(before);
      await app.waitFor('document.querySelectorAll("[data-upload-panel=sms] .upload-source-name").length === 1', 30_000);

      // A kept copy that no longer reads as a workbook, then a reload.
      await app.execAsync(`const done = arguments[arguments.length - 1];
        const req = indexedDB.open('kestriumCase');
        req.onsuccess = () => {
          const tx = req.result.transaction('files', 'readwrite');
          tx.objectStore('files').add({ panel: 'cdr', name: 'broken.xlsx', type: '', lastModified: 0,
            bytes: new TextEncoder().encode('not a workbook').buffer, sourceName: 'Case File 3', fileId: null, selected: false });
          tx.oncomplete = () => {
            req.result.close();
            done(true);
          };
        };`);
      await app.exec('location.reload();');
      await app.waitFor(`${FRAME_READY} && window.__KESTRIUM__.app.startReason === 'reload' && document.querySelector('[data-case-recovery=restored]')`, 60_000);
      const reloaded = await banner(app, 'restored');
      expect(reloaded).toMatch(/^The view was reloaded\. Your case was restored: 1 CDR file, 1 SMS file\. Could not restore broken\.xlsx \(.+\)\.$/);
      expect((await kept(app)).map((k) => k.name).sort()).toEqual(['GP_CDR_01711223344.xlsx', 'SMS_01711223344.xlsx']);
      await app.close();

      // A new start offers the case and loads nothing unasked.
      app = await startDesktop({ root });
      await app.waitFor(FRAME_READY);
      expect(await banner(app, 'offer')).toBe('Your last case is kept: 1 CDR file, 1 SMS file.');
      await openSections(app);
      await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-dropzone")');
      expect(await sourceNames(app, 'cdr')).toEqual([]);
      await app.exec(`[...document.querySelectorAll('[data-case-recovery=offer] button')].find((b) => b.textContent === 'Reopen the last case').click();`);
      expect(await banner(app, 'restored')).toBe('Your last case was reopened: 1 CDR file, 1 SMS file.');
      await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-source-name").length === 1', 30_000);
      expect(await sourceNames(app, 'cdr')).toEqual(before);
      // "Clear all" empties the case and its kept copies.
      await app.exec(`[...document.querySelectorAll('[data-case-recovery=restored] button')].find((b) => b.textContent === 'Clear all').click();`);
      await app.waitFor('!document.querySelector("[data-upload-panel=cdr] .upload-source-name")');
      const clearedBy = Date.now() + 10_000;
      while ((await kept(app)).length > 0 && Date.now() < clearedBy) await new Promise((r) => setTimeout(r, 200));
      expect(await kept(app)).toEqual([]);
    } finally {
      await app.close();
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  }, 240_000);
});

const towerCount = (app: DesktopSession) =>
  app.exec<string | null>(`return document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') ?? null;`);

const cdrGridText = async (app: DesktopSession) => {
  await app.exec(`document.querySelector('[data-tab-id="data"]').click();`);
  await app.waitFor(`document.querySelector('.ribbon [data-view-id="data"]')`);
  await app.exec(`document.querySelector('.ribbon [data-view-id="data"]').click();`);
  await app.waitFor(`document.querySelector('main[data-content-view="data"] .cdr-grid')`, 30_000);
  return app.exec<string>(`return document.querySelector('main[data-content-view="data"] .cdr-grid').textContent;`);
};

const toastSeen = (app: DesktopSession, text: string) =>
  app.waitFor(`[...document.querySelectorAll('.toast-message')].some((t) => t.textContent === ${JSON.stringify(text)})`, 30_000);

/** The case as it must come back: the banner, the chat's toast, the dropped towers kept while the built-in ones load again, the records on them. */
async function expectCaseBack(app: DesktopSession, text: string) {
  expect(await banner(app, 'restored')).toBe(text);
  await toastSeen(app, CHAT_TOAST);
  await openSections(app, ['lac']);
  await app.waitFor(`document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === '2'`, 30_000);
  for (let i = 0; i < 20; i++) {
    expect(await towerCount(app)).toBe('2');
    await new Promise((r) => setTimeout(r, 500));
  }
  const grid = await cdrGridText(app);
  for (const site of DROPPED_ONLY_SITES) expect(grid).toContain(site);
}

describe('a case with a chat export and a tower list after the page stops', () => {
  it('comes back on the dropped towers, with the chat read the same way, also after a real kill', async () => {
    const root = mkdtempSync(join(tmpdir(), 'kestrium-case-'));
    let app = await startDesktop({ root, env: { KESTRIUM_TRACE_REQUESTS: '1' } });
    try {
      await app.waitFor(FRAME_READY);
      // The built-in towers first, so the dropped list has something to replace.
      await openSections(app, ['lac']);
      await app.waitFor(`Number(document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count')) > 2`, 120_000);
      await openSections(app, ['cdr']);
      await dropInWindow(app, zoneOf('cdr'), [PLACED_CDR]);
      await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-source-name").length === 1', 60_000);
      const onBuiltIn = await cdrGridText(app);
      for (const site of DROPPED_ONLY_SITES) expect(onBuiltIn).not.toContain(site);
      await openSections(app, ['whatsapp']);
      await dropInWindow(app, zoneOf('whatsapp'), [CHAT]);
      await toastSeen(app, CHAT_TOAST);
      await openSections(app, ['lac']);
      await dropInWindow(app, TOWER_ZONE, [TOWER_LIST]);
      await app.waitFor(`document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === '2'`, 30_000);
      const onDropped = await cdrGridText(app);
      for (const site of DROPPED_ONLY_SITES) expect(onDropped).toContain(site);
      const until = Date.now() + 20_000;
      for (;;) {
        const k = await kept(app);
        if (k.length === 3 && k.every((f) => f.bound)) break;
        if (Date.now() > until) throw new Error('the keeper did not follow the stores: ' + JSON.stringify(k));
        await new Promise((r) => setTimeout(r, 200));
      }
      const CASE = '1 CDR file, 1 WhatsApp file, 1 tower list file';

      // The host's crash path, where the window can still be read.
      await app.reloadAsAfterCrash();
      await app.waitFor(`${FRAME_READY} && window.__KESTRIUM__.app.startReason === 'crash'`, 60_000);
      await expectCaseBack(app, `The view stopped unexpectedly. Your case was restored: ${CASE}.`);
      await app.exec(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();`);
      await app.exec(`document.querySelector('.ribbon [data-view-id="data"]').click();`);
      await app.waitForPaint();
      writeFileSync(join(tmpdir(), 'kestrium-case-restored-desktop.png'), await app.screenshot());

      // A real kill of the page's process. The driver's session ends with the
      // page, so the window that comes back is looked at on the screen, and
      // its kept case read by the next start.
      await killPageAndWaitForReload(app);
      // The restore reads the chat and the tower list with the import code, fetched again by the new page.
      const fetched = Date.now() + 60_000;
      const since = () => app.hostLog().slice(app.hostLog().lastIndexOf(' request kestrium://app/index.html'));
      while (!/ request kestrium:\/\/app\/assets\/otherSourceUploads-/.test(since()) && Date.now() < fetched) await new Promise((r) => setTimeout(r, 200));
      await new Promise((r) => setTimeout(r, 5000));
      try {
        execFileSync('import', ['-window', 'root', join(tmpdir(), 'kestrium-case-after-kill-desktop.png')], { timeout: 20_000 });
      } catch {
        // a screen capture is for looking at, not a condition of the check
      }
      await app.close();

      app = await startDesktop({ root });
      await app.waitFor(FRAME_READY);
      expect(await banner(app, 'offer')).toBe(`Your last case is kept: ${CASE}.`);
      await app.exec(`[...document.querySelectorAll('[data-case-recovery=offer] button')].find((b) => b.textContent === 'Reopen the last case').click();`);
      await expectCaseBack(app, `Your last case was reopened: ${CASE}.`);
    } finally {
      await app.close();
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  }, 400_000);
});

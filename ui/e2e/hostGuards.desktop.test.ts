// The real window against a hostile page and a busy one: every download of a
// burst arrives and says where it went, the window stays on its origin, a
// frame of another origin gets no handler, every call is answered, and the
// page's policy refuses eval while WebAssembly still compiles.
import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktopWindow } from './desktop';
import { productVersion } from '../productVersion';

// The version the host reports: the project's own, from its one home.
const version = productVersion();

const app = desktopWindow('window.__KESTRIUM__ && document.querySelector(".app-frame")');

const filesIn = (dir: string) => {
  try {
    return readdirSync(dir).sort();
  } catch {
    return [];
  }
};

describe('downloads in the desktop window', () => {
  it('saves 22 exports made in one go, one after the other, and says where each went', async () => {
    const names = Array.from({ length: 22 }, (_, i) => `case_file_${i + 1}.csv`);
    // As a view's export buttons do, 250 ms apart and faster: each object URL is revoked at once.
    await app.execAsync(
      `const done = arguments[arguments.length - 1];
       (async () => {
         for (const [i, name] of arguments[0].entries()) {
           const url = URL.createObjectURL(new Blob(['id,name\\n' + i + ',' + name + '\\n'], { type: 'text/csv' }));
           const a = document.createElement('a');
           a.href = url;
           a.download = name;
           a.click();
           URL.revokeObjectURL(url);
           if (i % 2) await new Promise((r) => setTimeout(r, 250));
         }
         done(true);
       })();`,
      [names],
    );
    const until = Date.now() + 60_000;
    while (filesIn(app.dirs.downloads).length < 22 && Date.now() < until) await new Promise((r) => setTimeout(r, 200));
    expect(filesIn(app.dirs.downloads)).toEqual([...names].sort());
    names.forEach((n, i) => expect(readFileSync(join(app.dirs.downloads, n), 'utf8')).toBe(`id,name\n${i},${n}\n`));
    // The host logs every saved name.
    await app.waitForLog(/saved .*case_file_22\.csv/);
    for (const n of names) expect(app.hostLog()).toContain(`kestrium: saved ${join(app.dirs.downloads, n)}\n`);
    // The window says where the last ones went, with a button for the folder.
    await app.waitFor('document.querySelector("[data-download-notice=saved]")');
    const notices = await app.exec<string[]>(
      'return [...document.querySelectorAll("[data-download-notice=saved] .download-notice-text")].map((e) => e.textContent);');
    expect(notices).toContain('Saved case_file_22.csv in downloads');
    await app.exec('document.querySelector("[data-download-notice=saved] .download-notice-folder").click();');
    await app.waitForLog(new RegExp(`showing the download folder ${app.dirs.downloads}`));
  });

  it('names a download that failed in the window', async () => {
    const outcome = await app.execAsync<{ ok: boolean; name: string; error?: string }>(
      `const done = arguments[arguments.length - 1];
       const url = URL.createObjectURL(new Blob(['x']));
       URL.revokeObjectURL(url);  // gone before the host asks for it
       window.__KESTRIUM__.download(url, 'lost_export.csv').then(done);`);
    expect(outcome).toMatchObject({ ok: false, name: 'lost_export.csv' });
    await app.waitFor('document.querySelector("[data-download-notice=failed]")');
    expect(await app.exec('return document.querySelector("[data-download-notice=failed] .download-notice-text").textContent'))
      .toMatch(/^Could not save lost_export\.csv/);
    expect(filesIn(app.dirs.downloads)).not.toContain('lost_export.csv');
  });
});

describe('the window stays on the application origin', () => {
  it('refuses to navigate the window elsewhere and never follows a link from data', async () => {
    await app.exec('window.__stayed = true; location.href = "http://127.0.0.1:65534/steal";');
    await app.waitForLog(/refused to navigate the window to http:\/\/127\.0\.0\.1:65534\/steal/);
    await app.exec(`const a = document.createElement('a');
      a.href = 'https://127.0.0.1:65534/evidence'; a.textContent = 'link from a record';
      document.body.appendChild(a); a.click(); a.remove();`);
    await app.waitForLog(/did not open https:\/\/127\.0\.0\.1:65534\/evidence/);
    await new Promise((r) => setTimeout(r, 500));
    expect(await app.exec('return [location.href, window.__stayed === true]')).toEqual(['kestrium://app/index.html', true]);
    // A data: document put in the window is sent back to the interface.
    await app.exec('location.href = "data:text/html,<title>foreign</title>";').catch(() => undefined);
    await app.waitFor('location.href === "kestrium://app/index.html" && window.__KESTRIUM__ && document.querySelector(".app-frame")', 30_000);
  });

  it('gives the page world and frames of another origin no message handler', async () => {
    expect(await app.exec('return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestriumCall)'))
      .toBe('undefined');
    await app.exec(`const f = document.createElement('iframe');
      f.setAttribute('sandbox', 'allow-scripts');
      f.srcdoc = '<p>foreign frame</p>';
      f.id = 'foreign-frame';
      document.body.appendChild(f);`);
    await app.waitFor('document.getElementById("foreign-frame").contentDocument === null');
    await app.switchToFrame(0);
    try {
      const seen = await app.exec<[string, boolean, string]>(
        `return [typeof window.__KESTRIUM__, !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestriumCall), String(window.origin)];`);
      expect(seen).toEqual(['undefined', false, 'null']);
    } finally {
      await app.switchToFrame(null);
      await app.exec('document.getElementById("foreign-frame").remove();');
    }
    expect(await app.execAsync(`const done = arguments[arguments.length - 1];
      window.__KESTRIUM__.invoke('get_app_version').then(done, done);`)).toBe(version);
  });
});

describe('every call gets an answer', () => {
  it('answers a call whose arguments are not valid JSON text with an error for its id', async () => {
    const got = await app.execAsync<string>(
      `const done = arguments[arguments.length - 1];
       setTimeout(() => done('no answer'), 5000);
       window.__KESTRIUM__.invoke('db_set_visibility', { visibility: 'private\\uD800' }).then(
         (v) => done('ok ' + JSON.stringify(v)), (e) => done('error ' + e));`);
    expect(got).toMatch(/^error Invalid JSON: the arguments of db_set_visibility are not valid JSON text \(.*surrogate/);
  });
});

describe('the page policy', () => {
  it('refuses eval and string timers while WebAssembly still compiles', async () => {
    const r = await app.execAsync<{ evalRefused: boolean; fnRefused: boolean; wasm: boolean }>(
      `const done = arguments[arguments.length - 1];
       let evalRefused = false, fnRefused = false;
       try { window.eval('1 + 1'); } catch { evalRefused = true; }
       try { new Function('return 1')(); } catch { fnRefused = true; }
       // The smallest module: the magic number and version.
       WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])).then(
         () => done({ evalRefused, fnRefused, wasm: true }), () => done({ evalRefused, fnRefused, wasm: false }));`);
    expect(r).toEqual({ evalRefused: true, fnRefused: true, wasm: true });
  });
});

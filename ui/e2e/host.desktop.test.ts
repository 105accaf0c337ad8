// The real window: title, a painted page, and the page reaching the host
// through the call channel, including call messages the host must refuse.
import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { rmSync } from 'node:fs';
import { desktopWindow, startDesktop, pngStats } from './desktop';
import { downloadedText } from './downloadedText';
import { productVersion } from '../productVersion';

// The version the host reports: the project's own, from its one home.
const version = productVersion();

const app = desktopWindow('window.__KESTRIUM__');

const invoke = (cmd: string, args: Record<string, unknown> = {}) =>
  app.execAsync<{ ok: unknown } | { err: unknown }>(
    `const done = arguments[arguments.length - 1];
     window.__KESTRIUM__.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (err) => done({ err }));`,
    [cmd, args],
  );

describe('desktop host', () => {
  it('opens the window "Kestrium" and paints the embedded page', async () => {
    expect(app.windowTitles()).toContain('Kestrium');
    expect(await app.title()).toBe('Kestrium');
    expect(await app.exec('return location.href')).toBe('kestrium://app/index.html');
    await new Promise((r) => setTimeout(r, 1000));
    const shot = pngStats(await app.screenshot());
    expect(shot.width).toBeGreaterThan(600);
    expect(shot.distinctColors).toBeGreaterThan(2);
  });

  it('answers commands through the real call channel', async () => {
    expect(await invoke('get_app_version')).toEqual({ ok: version });
    const fp = await invoke('get_hardware_fingerprint');
    expect(fp).toEqual({ ok: expect.stringMatching(/^[0-9a-f]{64}$/) });
    expect(await invoke('get_hardware_fingerprint')).toEqual(fp);
    expect(await invoke('GET_APP_VERSION')).toEqual({ err: 'command GET_APP_VERSION not found' });
    expect(await app.execAsync(
      `const done = arguments[arguments.length - 1];
       window.__KESTRIUM__.app.getVersion().then(done);`)).toBe(version);
    expect(await app.execAsync(
      `const done = arguments[arguments.length - 1];
       window.__KESTRIUM__.shell.open('https://example.com').then(() => done('opened'), done);`)).toBe(
      'shell.open is not enabled');
    // The key is never reachable from the page.
    expect(await app.exec('return JSON.stringify(Object.keys(window.__KESTRIUM__))')).not.toMatch(/key/i);
  });

  it('keeps the message channel out of the page\'s reach and keeps running', async () => {
    // The handlers live in the host's own script world: the page cannot post
    // a message of its own making (the dispatcher's tests cover what the host
    // does with keyless, foreign-keyed and broken messages).
    expect(await app.exec('return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestriumCall)'))
      .toBe('undefined');
    // Members the page adds cannot pose as the key.
    expect(await invoke('get_app_version', { __invokeKey: 'AAAAAAAAAAAAAAAAAAAA', __frameOrigin: 'https://x.test' }))
      .toEqual({ ok: version });
    expect(await invoke('get_app_version', { extra: { nested: [1, 2] } })).toEqual({ ok: version });
  });

  it('delivers page events to listeners and stops after unlisten', async () => {
    const got = await app.execAsync<unknown[]>(
      `const done = arguments[arguments.length - 1];
       const ev = window.__KESTRIUM__.event;
       const seen = [];
       (async () => {
         const stop = await ev.listen('demo', (e) => seen.push([e.event, e.payload]));
         await ev.once('demo', (e) => seen.push(['once', e.payload]));
         await ev.emit('demo', { n: 1 });
         stop();
         await ev.emit('demo', { n: 2 });
         done(seen);
       })();`);
    expect(got).toEqual([['demo', { n: 1 }], ['once', { n: 1 }]]);
  });

  it('saves several downloads in a row without overwriting and with clean names', async () => {
    await app.exec(
      `for (const name of ['report.csv', 'report.csv', '../../escape.csv', 'report.csv']) {
         const a = document.createElement('a');
         a.href = URL.createObjectURL(new Blob(['id,name\\n1,' + name + '\\n'], { type: 'text/csv' }));
         a.download = name;
         document.body.appendChild(a);
         a.click();
         a.remove();
       }`);
    const want = ['escape.csv', 'report (1).csv', 'report (2).csv', 'report.csv'];
    const until = Date.now() + 20_000;
    let files: string[] = [];
    while (Date.now() < until) {
      try {
        files = readdirSync(app.dirs.downloads).sort();
        if (want.every((f) => files.includes(f)) &&
            want.every((f) => downloadedText(readFileSync(join(app.dirs.downloads, f))).startsWith('id,name'))) break;
      } catch {
        // folder not there yet
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    expect(files).toEqual(want);
  });

  it('saves a download whose name holds a line break without leaving the page, and the next one too', async () => {
    await app.exec('window.__kestriumStayed = "yes"');
    await app.exec(
      `for (const name of ['line\\nbreak.csv', 'after-break.csv']) {
         const a = document.createElement('a');
         a.href = URL.createObjectURL(new Blob(['id,name\\n1,x\\n'], { type: 'text/csv' }));
         a.download = name;
         document.body.appendChild(a);
         a.click();
         a.remove();
       }`);
    const want = ['after-break.csv', 'linebreak.csv'];
    const until = Date.now() + 20_000;
    let files: string[] = [];
    while (Date.now() < until) {
      try {
        files = readdirSync(app.dirs.downloads).filter((f) => want.includes(f)).sort();
        if (files.length === want.length) break;
      } catch {
        // folder not there yet
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    expect(files).toEqual(want);
    expect(await app.exec('return window.__kestriumStayed')).toBe('yes');
  });

  it('gives frames of other origins no host object', async () => {
    await app.exec(`const f = document.createElement('iframe');
      f.setAttribute('sandbox', 'allow-scripts');
      f.srcdoc = '<title>foreign</title><p>foreign frame</p>';
      f.id = 'foreign';
      document.body.appendChild(f);`);
    await app.waitFor('document.getElementById("foreign")');
    await app.switchToFrame(0);
    try {
      expect(await app.exec('return typeof window.__KESTRIUM__')).toBe('undefined');
    } finally {
      await app.switchToFrame(null);
      await app.exec('document.getElementById("foreign").remove();');
    }
    expect(await invoke('get_app_version')).toEqual({ ok: version });
  });
});

describe('desktop host across a restart', () => {
  it('keeps the page\'s local storage in the per-user profile', async () => {
    const first = await startDesktop({ root: app.dirs.root + '-restart' });
    try {
      await first.waitFor('document.readyState === "complete" && window.__KESTRIUM__');
      await first.exec('localStorage.setItem("kestrium-restart-check", "kept")');
      await first.close();
      const second = await startDesktop({ root: first.dirs.root });
      await second.waitFor('document.readyState === "complete" && window.__KESTRIUM__');
      expect(await second.exec('return localStorage.getItem("kestrium-restart-check")')).toBe('kept');
      await second.close();
    } finally {
      rmSync(first.dirs.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  });
});

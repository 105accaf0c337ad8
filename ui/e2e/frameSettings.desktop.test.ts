// The settings dialog inside the desktop window: the AI key goes to the
// host's key store and comes back only masked, the data location switch
// writes the host's data configuration (a relative path is refused), and a
// link that leaves the page never replaces it.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';

const KEY = 'AIzaSyDesktopCheckKey0123456789';
const app = desktopWindow('document.querySelector("nav[aria-label=Tabs]") !== null', { readyTimeoutMs: 30_000 });
let appData: string;

// React follows the value setter of the element's prototype, then an input event.
const TYPE = `
  const [selector, value] = arguments;
  const el = document.querySelector(selector);
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));`;
const clickText = (text: string) =>
  app.exec(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)}).click();`);
const openSettings = async () => {
  await app.exec('document.querySelector("button[aria-label=\'Open Settings\']").click();');
  await app.waitFor('document.querySelector("[data-setting=gemini-key]") !== null');
};
const toastShown = (text: string) => app.waitFor(`[...document.querySelectorAll("[role=alert]")].some((t) => t.textContent.includes(${JSON.stringify(text)}))`);

beforeAll(() => {
  appData = join(app.dirs.data, 'com.vantrel.kestrium');
});

describe('settings in the desktop window', () => {
  it('stores the AI key in the host and shows it only masked', async () => {
    // A fresh profile: the tour comes first.
    await app.waitFor('document.querySelector("[data-tour-step]") !== null');
    await app.exec('document.querySelector("button[aria-label=\'Skip tour\']").click();');
    await openSettings();
    await app.waitFor('/Version 1\\.0\\.2 • Customize your experience/.test(document.querySelector("[role=dialog]").textContent)');
    expect(await app.exec<string>('return document.querySelector("[aria-label=\'Gemini API Key\']").type')).toBe('password');
    await app.exec(TYPE, ['[aria-label="Gemini API Key"]', `  ${KEY} `]);
    await clickText('Save');
    await toastShown('Gemini API key saved securely');
    await app.waitFor('document.querySelector(".settings-masked")?.textContent === "...6789"');
    expect(await app.exec<boolean>(`return document.documentElement.outerHTML.includes(${JSON.stringify(KEY)})`)).toBe(false);
    const stored = readFileSync(join(appData, '.gkey'), 'utf8');
    expect(stored).toMatch(/^[A-Za-z0-9+/]+=*$/);
    expect(stored).not.toContain('DesktopCheck');
    await app.waitForPaint();
    writeFileSync(join(tmpdir(), 'kestrium-settings-desktop.png'), await app.screenshot());
  });

  it('switches the data location to a shared file and refuses a relative path', async () => {
    await app.exec('document.querySelector("[aria-label=\'Shared with all users\']").click();');
    await app.waitFor('document.querySelector(".settings-path input") !== null');
    await app.exec(TYPE, ['.settings-path input', 'team/shared.db']);
    await clickText('Save Settings');
    await toastShown('The shared database path must be a full path');
    expect(existsSync(join(appData, 'vantrel_data_config.json'))).toBe(false);

    // The host takes only a location in a folder that exists, and says so.
    const shared = join(app.dirs.root, 'share', 'team.db');
    await app.exec(TYPE, ['.settings-path input', shared]);
    await clickText('Save Settings');
    await toastShown(`Shared database folder does not exist: ${join(app.dirs.root, 'share')}`);
    mkdirSync(join(app.dirs.root, 'share'));
    await clickText('Save Settings');
    await toastShown('Settings saved successfully');
    await app.waitFor('document.querySelector("[data-setting=gemini-key]") === null');
    expect(JSON.parse(readFileSync(join(appData, 'vantrel_data_config.json'), 'utf8'))).toEqual({ visibility: 'shared', shared_db_path: shared });

    await openSettings();
    await app.waitFor(`document.querySelector(".settings-path input")?.value === ${JSON.stringify(shared)}`);
    expect(await app.exec<boolean>('return document.querySelector("[aria-label=\'Shared with all users\']").checked')).toBe(true);
    await clickText('Remove');
    await toastShown('API key removed');
    await app.waitFor('document.querySelector("[aria-label=\'Gemini API Key\']") !== null');
    expect(existsSync(join(appData, '.gkey'))).toBe(false);
    await clickText('Cancel');
  });

  it('a footer link goes to the desktop, the window keeps the workbench', async () => {
    const before = await app.exec<string>('return location.href');
    await app.exec('[...document.querySelectorAll(".app-footer a")].find((a) => a.textContent.includes("Support")).click();');
    await new Promise((r) => setTimeout(r, 1000));
    expect(await app.exec<string>('return location.href')).toBe(before);
    expect(app.windowTitles().filter((t) => t === 'Kestrium')).toHaveLength(1);
  });
});

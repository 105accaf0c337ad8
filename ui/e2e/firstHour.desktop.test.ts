// What a new user meets first in the real window: the ribbon's end button
// answers a click anywhere on it (the content column's overlay scrollbar lies
// over the strip's right end), and the sidebar's drop zones say what they take.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type DesktopSession } from './desktop';

let app: DesktopSession;

beforeAll(async () => {
  app = await startDesktop();
  await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
  await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
});

afterAll(async () => {
  await app?.close().catch((e) => console.warn('desktop session cleanup:', e));
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Clicks at a point of the page as the X server's pointer, through GTK and the web view's own hit test. */
async function clickAtPagePoint(x: number, y: number): Promise<void> {
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Kestrium'], { encoding: 'utf8' }).trim().split('\n')[0];
  // The page's origin on screen: the window's, plus what lies above the web view (nothing: it fills the window).
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  const at = Object.fromEntries(geometry.trim().split('\n').map((l) => l.split('=')));
  const sx = Math.round(Number(at.X) + x);
  const sy = Math.round(Number(at.Y) + y);
  execFileSync('xdotool', ['mousemove', String(sx), String(sy), 'sleep', '0.3', 'click', '1']);
}

describe('first hour in the window', () => {
  it('the ribbon\'s end button scrolls the strip from a click at its right edge', async () => {
    await app.setWindowSize(1024, 700);
    await app.exec('document.querySelector(\'[data-tab-id="data"]\').click();');
    await app.waitFor('document.querySelector(".ribbon .strip-scroll-end:not(:disabled)")');
    // A long view: the content column scrolls, so its overlay scrollbar is drawn at the right edge.
    await app.exec('const d = document.createElement("div"); d.id = "tall-view"; d.style.height = "3000px"; document.querySelector("main.content-area").append(d);');
    expect(await app.exec<boolean>('const c = document.querySelector(".content-column"); return c.scrollHeight > c.clientHeight;')).toBe(true);
    await app.waitForPaint();
    const box = await app.exec<{ right: number; top: number; bottom: number; width: number }>(
      'const r = document.querySelector(".ribbon .strip-scroll-end").getBoundingClientRect(); return { right: r.right, top: r.top, bottom: r.bottom, width: r.width };');
    const before = await app.exec<number>('return document.querySelector(".ribbon-strip").scrollLeft;');
    await clickAtPagePoint(box.right - 3, (box.top + box.bottom) / 2);
    await sleep(800);
    const after = await app.exec<number>('return document.querySelector(".ribbon-strip").scrollLeft;');
    expect(after).toBeGreaterThan(before);
    await app.exec('document.getElementById("tall-view")?.remove();');
  });

  it('the VoIP drop zone says how to pick a file and which types it takes', async () => {
    await app.exec('document.querySelector("[data-section=voip] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-testid=voip-upload-panel]")');
    const text = await app.exec<string>('return document.querySelector("[data-testid=voip-upload-panel]").textContent;');
    expect(text).toContain('click to select');
    expect(text).toContain('.xlsx');
  });
});

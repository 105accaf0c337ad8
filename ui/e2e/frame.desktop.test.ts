// The frame inside the real desktop window: it mounts, reaches the host
// through the bridge (version in the header menu) and navigates.
import { describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';

const app = desktopWindow('document.querySelector("nav[aria-label=Tabs]") !== null', { readyTimeoutMs: 30_000 });

describe('frame in the desktop window', () => {
  it('draws the frame with its eight tabs and the sidebar', async () => {
    expect(await app.exec<number>('return document.querySelectorAll("[data-tab-id]").length')).toBe(8);
    expect(await app.exec<string>('return document.querySelector(".sidebar-title").textContent')).toContain('File Management');
    // The window paints a second or two after the frame mounted.
    await app.waitForPaint();
    const png = await app.screenshot();
    if (process.env.KESTRIUM_E2E_SHOT) (await import('node:fs')).writeFileSync(process.env.KESTRIUM_E2E_SHOT, png);
    expect(pngStats(png).distinctColors).toBeGreaterThan(8);
  });

  it('shows the host version and navigates by tab and ribbon', async () => {
    await app.exec('document.querySelector("button[aria-label=\'User Menu\']").click()');
    await app.waitFor('document.querySelector(".header-menu-status") && /Version 1\\.0\\.2/.test(document.querySelector(".header-menu-status").textContent)');
    await app.exec('document.querySelector("[data-tab-id=lacAnalysis]").click()');
    await app.waitFor('document.querySelector(".ribbon [data-view-id=lacCallStatistics]") !== null');
    await app.exec('document.querySelector(".ribbon [data-view-id=lacCallStatistics]").click()');
    await app.waitFor('document.querySelector("main.content-area").dataset.contentView === "lacCallStatistics"');
    expect(await app.exec<number>('return document.querySelectorAll(".ribbon-group").length')).toBe(5);
  });
});

// The real window: the sample SMS workbook dropped on the SMS panel, then the
// SMS grid (newest first, sorting) and the dashboard with its charts, in one
// window session. KESTRIUM_SHOT_DIR keeps screenshots for a look.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const shots = process.env.KESTRIUM_SHOT_DIR;
const app = desktopWindow('document.querySelector("[data-section=sms]")');

const shot = async (name: string) => {
  if (!shots) return;
  await app.waitForPaint();
  writeFileSync(join(shots, name), await app.screenshot());
};

describe('SMS views in the desktop window', () => {
  it('shows the sample SMS file in the grid and on the dashboard', async () => {
    await app.exec('document.querySelector("[data-section=sms] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=sms] .upload-dropzone")', 30_000);
    const file = sampleFile('sms/SMS_01711223344.xlsx');
    await dropInWindow(app, zoneOf('sms'), [file]);
    await app.waitFor('document.querySelector("[data-testid=sms-grid]")', 30_000);
    expect(await app.exec('return document.querySelector("[data-testid=sms-title]").textContent;')).toBe('SMS Records for SMS Data 1 (93)');
    const times = () => app.exec<string[]>('return [...document.querySelectorAll("[data-testid=sms-grid] tbody tr")].map((tr) => tr.children[0].textContent);');
    const key = (t: string) => t.replace(/^(\d\d)\/(\d\d)\/(\d{4}) (.*)$/, '$3$2$1 $4');
    const newest = (await times()).map(key);
    expect(newest.length).toBe(20);
    expect(newest).toEqual([...newest].sort().reverse());
    await app.exec('document.querySelector("[data-testid=sms-grid] th").click();');
    await app.waitFor('document.querySelector("[data-testid=sms-grid] th").getAttribute("aria-sort") === "ascending"');
    const oldest = (await times()).map(key);
    expect(oldest).toEqual([...oldest].sort());
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await shot('sms-grid-desktop.png');

    await app.exec('document.querySelector(".ribbon [data-view-id=smsDashboardView]").click();');
    await app.waitFor('document.querySelectorAll("[data-testid=sms-dashboard] .recharts-bar-rectangle").length > 0', 30_000);
    expect(await app.exec('return document.querySelector("[data-stat=\'Total SMS\'] .sms-stat-value").textContent;')).toBe('93');
    expect(await app.exec('return document.querySelector("[data-stat=\'Unique Numbers\'] .sms-stat-label:last-child").textContent;')).toMatch(/^Initiators: \d+, Recipients: \d+$/);
    await shot('sms-dashboard-desktop.png');
  });
});

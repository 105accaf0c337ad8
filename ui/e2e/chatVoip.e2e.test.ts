// The WhatsApp and VoIP views in Chromium on the sample case: the chat export
// and the VoIP log dropped on their panels, every view of both tabs opened,
// the grid exports downloaded, the call network drawn, and the AI provider
// identification saying clearly that no AI service is configured.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile } from './dropFiles';
import { pngStats } from './desktop';
import { downloadedText } from './downloadedText';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');

let session: BrowserSession;

beforeAll(async () => {
  if (!existsSync(join(samples, 'voip', 'VoIP_09638112233.xlsx'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  session = await startBrowser({ distDir: process.env.KESTRIUM_E2E_DIST, localStorage: { vantrelWelcomeSeen: 'true' } });
  // Any request that would leave the machine is refused.
  await session.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
}, 120_000);

afterAll(async () => {
  await session?.close();
});

async function drop(section: string, panel: string, path: string, type: string) {
  const { page } = session;
  const head = page.locator(`[data-section="${section}"] .sidebar-section-head`);
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
  const zone = `[data-upload-panel="${panel}"] .upload-dropzone`;
  await page.waitForSelector(zone);
  await dropOnPage(page, zone, [sampleFile(path, type)]);
}

async function open(tab: string, view: string) {
  const { page } = session;
  await page.click(`[data-tab-id="${tab}"]`);
  await page.click(`.ribbon [data-view-id="${view}"]`);
  await page.waitForSelector('.cv-view');
  return (await page.textContent('main')) ?? '';
}

describe('WhatsApp and VoIP views on the sample case', () => {
  it('opens every WhatsApp view on the sample chat', async () => {
    const { page } = session;
    await drop('whatsapp', 'whatsapp', 'whatsapp/WhatsApp Chat with Karim.txt', 'text/plain');
    await page.waitForSelector('[data-testid="wa-grid"]', { timeout: 30_000 });
    expect(await page.locator('[data-testid="wa-grid"] tbody tr').count()).toBeGreaterThan(5);
    const [csv] = await Promise.all([page.waitForEvent('download'), page.click('button:text("Export CSV")')]);
    expect(csv.suggestedFilename()).toMatch(/^whatsapp_data_\d{4}-\d{2}-\d{2}\.csv$/);
    const text = downloadedText(readFileSync((await csv.path())!));
    expect(text.split('\n')[0]).toBe('Timestamp,Sender,Message Length,Message Type,Message');
    expect(text).toContain('"Karim",15,"Media","<Media omitted>"');

    const expectations: [string, string][] = [
      ['whatsappLanding', 'Top Participants'],
      ['whatsappConversation', 'Top 10 Senders'],
      ['whatsappNetwork', 'Top Contact Pairs'],
      ['whatsappGraph', 'Top Hubs'],
      ['whatsappMedia', 'Total Media Items'],
      ['whatsappAI', 'Conversation with'],
      ['whatsappTimeline', 'Hourly Message Distribution'],
      ['whatsappForensics', 'Large Time Gaps'],
      ['whatsappExport', 'Download Export'],
    ];
    for (const [view, marker] of expectations) {
      const main = await open('whatsappAnalysis', view);
      expect(main, view).toContain(marker);
      expect(main).not.toContain('not available in this build yet');
    }
    const [txt] = await Promise.all([page.waitForEvent('download'), (async () => {
      await page.selectOption('.cv-card select', 'txt');
      await page.click('button:text("Download Export")');
    })()]);
    expect(txt.suggestedFilename()).toMatch(/^whatsapp_WhatsApp_1_\d{4}-\d{2}-\d{2}\.txt$/);
    expect(downloadedText(readFileSync((await txt.path())!))).toContain('Rahim: Taka ready?');
  }, 120_000);

  it('opens every VoIP view on the sample log; without an AI service the identification says so', async () => {
    const { page } = session;
    await drop('voip', 'voip', 'voip/VoIP_09638112233.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
    await page.waitForSelector('[data-upload-panel="voip"] [data-status="success"]', { timeout: 30_000 });
    let main = await open('ipNumberAnalysis', 'voipDataGrid');
    expect(main).toContain('VoIP CDR Data Grid (40 Records)');
    await page.click('th button:text("Duration (min)")');
    const durations = (await page.locator('[data-testid="voip-grid"] tbody tr td:nth-child(7)').allTextContents()).map(Number);
    expect(durations).toEqual([...durations].sort((a, b) => a - b));
    const [csv] = await Promise.all([page.waitForEvent('download'), page.click('button:text("Export CSV")')]);
    expect(csv.suggestedFilename()).toBe('voip_cdr_export.csv');

    main = await open('ipNumberAnalysis', 'voipDashboard');
    expect(main).toContain('Top 10 IP Addresses');
    main = await open('ipNumberAnalysis', 'voipGraph');
    await page.waitForSelector('[data-testid="voip-graph"] canvas', { timeout: 30_000 });
    main = await open('ipNumberAnalysis', 'voipIpProfiler');
    const ip = await page.locator('.cv-picker select option').nth(1).getAttribute('value');
    await page.selectOption('.cv-picker select', ip!);
    expect(await page.textContent('main')).toContain(`Profile for: ${ip}`);
    main = await open('ipNumberAnalysis', 'voiceAnalysis');
    expect(main).toContain('Upload and analyze an audio file to see results.');

    // A release build in a plain browser has no AI service: the view says so.
    main = await open('ipNumberAnalysis', 'voipAppId');
    expect(main).toMatch(/Analyze \d+ IPs/);
    await page.click('.cv-toolbar button.cv-primary');
    await page.waitForSelector('.cv-error', { timeout: 30_000 });
    expect(await page.textContent('.cv-error')).toContain('Analysis Error');
  }, 120_000);

  it.each(['canvas', 'webgl'])('draws the sample call network on the %s, with its tool tip and menu', async (kind) => {
    const { page } = session;
    await page.evaluate((k) => localStorage.setItem('kestriumGraphRenderer', k), kind);
    try {
      await open('ipNumberAnalysis', 'voipDashboard');
      // Every state the drawing shows from the moment the view opens.
      await page.evaluate(() => {
        const seen: string[] = [];
        (window as unknown as { graphStates: string[] }).graphStates = seen;
        new MutationObserver(() => {
          const state = document.querySelector('[data-testid=voip-graph]')?.getAttribute('data-graph-state');
          if (state && seen[seen.length - 1] !== state) seen.push(state);
        }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-graph-state'] });
      });
      await open('ipNumberAnalysis', 'voipGraph');
      await page.waitForSelector(`[data-testid=voip-graph][data-renderer=${kind}][data-graph-state=idle]`, { timeout: 30_000 });
      // The sample's few numbers are laid out at once on the canvas: no "Laying out" wait.
      if (kind === 'canvas') expect(await page.evaluate(() => (window as unknown as { graphStates: string[] }).graphStates)).toEqual(['idle']);
      await page.waitForTimeout(800);
      expect(pngStats(await page.getByTestId('voip-graph').screenshot()).distinctColors).toBeGreaterThan(10);
      // Pointer over the drawing until a number's tool tip shows, then its menu.
      const box = (await page.getByTestId('voip-graph').boundingBox())!;
      let hit: { x: number; y: number } | null = null;
      for (let y = box.y + 20; y < box.y + box.height - 20 && !hit; y += 23) {
        for (let x = box.x + 20; x < box.x + box.width - 20; x += 6) {
          await page.mouse.move(x, y);
          if (await page.locator('.cv-tooltip').count()) {
            hit = { x, y };
            break;
          }
        }
      }
      expect(hit).not.toBeNull();
      expect(await page.locator('.cv-tooltip').textContent()).toMatch(/^Number: .+\nCalls: \d+$/);
      await page.mouse.click(hit!.x, hit!.y, { button: 'right' });
      await page.getByRole('menuitem', { name: 'Hide Node' }).click();
      await page.getByRole('button', { name: 'Show All' }).click();
      expect(session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  }, 120_000);
});

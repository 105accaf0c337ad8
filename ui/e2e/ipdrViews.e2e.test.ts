// The sample case's IPDR workbook dropped on the IPDR panel in Chromium, then
// every IPDR view of the ribbon on it: workspace and grid, browsing, domains,
// applications, social media, user activity, IP profiler, device linkage and
// the AI insights without an AI service.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { pageCase } from './pageCase';
import { dropOnPage, sampleFile } from './dropFiles';
import { downloadedText } from './downloadedText';

const cs = pageCase('ipdr');
const { download, shot } = cs;

async function drop(selector: string, rel: string) {
  await dropOnPage(cs.session.page, selector, [sampleFile(rel)]);
}

async function open(viewId: string, testId: string) {
  await cs.session.page.click(`.ribbon [data-view-id="${viewId}"]`);
  await cs.session.page.getByTestId(testId).waitFor();
  expect(await cs.session.page.getByText('not available in this build yet').count()).toBe(0);
}


async function ribbon(group: string, viewId: string, testId: string) {
  await cs.session.page.click(`.ribbon [data-group-id="${group}"]`).catch(() => {});
  await open(viewId, testId);
}

describe('IPDR views in the browser', () => {
  it('loads the sample IPDR file into the grid, sorts by volume and exports', async () => {
    const { page } = cs.session;
    await page.click('[data-section="ipdr"] .sidebar-section-head');
    const panel = page.locator('[data-upload-panel="ipdr"]');
    await drop('[data-upload-panel="ipdr"] .upload-dropzone', 'ipdr/IPDR_01711223344.xlsx');
    await panel.locator('.upload-progress-item[data-status="success"]').waitFor({ timeout: 30_000 });
    await page.waitForSelector('main[data-content-view="ipdrDataView"]');
    await page.getByTestId('ipdr-workspace').waitFor();
    expect(await page.getByTestId('ipdr-grid-title').textContent()).toBe('IPDR Records (300)');
    expect(await page.locator('[data-tile="Total Records"] .ipdr-tile-value').textContent()).toBe('300');
    expect(await page.locator('[data-testid="ipdr-grid"] tbody tr').count()).toBe(20);
    await page.locator('[data-testid="ipdr-grid"] th', { hasText: 'Uplink Traffic(Byte)' }).click();
    await shot('ipdr-grid');
    const csv = await download(() => page.getByRole('button', { name: 'Export' }).click());
    expect(csv.name).toMatch(/^ipdr_data_export_\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = downloadedText(readFileSync(csv.path)).trimEnd().split('\r\n');
    expect(lines.length).toBe(301);
    expect(lines[0].endsWith(',Source File Name')).toBe(true);
    await page.getByTestId('ipdr-search').fill('youtube');
    await page.getByTestId('ipdr-search').press('Enter');
    await page.getByText(/^Search: youtube/).waitFor();
    expect(Number(/\((\d+)\)/.exec((await page.getByTestId('ipdr-grid-title').textContent())!)![1])).toBeLessThan(300);
    await page.getByRole('button', { name: 'Clear All' }).click();
    await page.getByText('IPDR Records (300)').waitFor();
  });

  it('shows browsing, domains with their user dialog, applications and social media', async () => {
    const { page } = cs.session;
    await ribbon('ipdrBehaviorAnalysis', 'ipdrBrowsingBehavior', 'ipdr-browsing');
    expect(await page.locator('[data-tile="Total Browsing Events"] .ipdr-tile-value').textContent()).toBe('300');
    await shot('ipdr-browsing');
    await ribbon('ipdrBehaviorAnalysis', 'ipdrDomainAnalysis', 'ipdr-domains');
    const domains = await page.locator('[data-testid="ipdr-domain-table"] tbody tr td:first-child').allTextContents();
    expect(domains).toContain('facebook.com');
    await page.locator('[data-testid="ipdr-domain-table"] .ipdr-link', { hasText: 'facebook.com' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Details for: facebook.com').waitFor();
    // One subscriber (MSISDN and IMSI of one SIM) is one user in every view.
    await dialog.getByText('Associated Users (1)').waitFor();
    await shot('ipdr-domain-dialog');
    const users = await download(() => dialog.getByRole('button', { name: 'Export Users' }).click());
    expect(users.name).toBe('domain_facebook_com_associated_users.csv');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await ribbon('ipdrBehaviorAnalysis', 'ipdrAppUsage', 'ipdr-apps');
    expect(await page.locator('[data-tile="Total Application Types"] .ipdr-tile-value').textContent()).toBe('7');
    await ribbon('ipdrAdvancedAnalysis', 'ipdrSocialMediaAnalysis', 'ipdr-social');
    const apps = await page.locator('[data-testid="ipdr-social-table"] tbody tr td:nth-child(2)').allTextContents();
    expect(new Set(apps).size).toBeGreaterThan(1);
    await shot('ipdr-social');
    expect(cs.session.pageErrors).toEqual([]);
  });

  it('profiles the sample subscriber, an IP and a device, and says clearly that no AI service is set up', async () => {
    const { page } = cs.session;
    await ribbon('ipdrUserAnalysis', 'ipdrUserActivity', 'ipdr-user-activity');
    await page.getByTestId('ipdr-user-picker').getByRole('button').click();
    await page.getByRole('option', { name: '8801711223344' }).click();
    expect(await page.locator('[data-tile="Total Sessions"] .ipdr-tile-value').textContent()).toBe('300');
    expect(await page.locator('[data-tile="Unique Apps"] .ipdr-tile-value').textContent()).toBe('7');
    await shot('ipdr-user-activity');

    await ribbon('ipdrUserAnalysis', 'ipdrIpProfiler', 'ipdr-ip-profiler');
    await page.getByTestId('ipdr-ip-picker').getByRole('button').click();
    await page.getByRole('textbox', { name: 'Search Select IP Address:' }).fill('157.240.1.35');
    await page.getByRole('option', { name: '157.240.1.35' }).click();
    await page.getByText('Profile Summary for IP: 157.240.1.35').waitFor();
    expect(await page.locator('[data-tile="Unique Users"] .ipdr-tile-value').textContent()).toBe('1');
    const summary = await download(() => page.getByRole('button', { name: 'Export Summary' }).click());
    expect(summary.name).toMatch(/^ip_profile_summary_157_240_1_35_\d{4}-\d{2}-\d{2}\.csv$/);
    expect(downloadedText(readFileSync(summary.path)).split('\r\n')[0]).toBe('Metric,Value');

    await ribbon('ipdrUserAnalysis', 'ipdrDeviceLinkage', 'ipdr-device-linkage');
    await page.getByTestId('ipdr-imei-input').fill('35246809135792001 ');
    await page.getByTestId('ipdr-imei-input').press('Enter');
    await page.getByText('No records found for IMEI: 35246809135792001 ').waitFor();
    await page.getByTestId('ipdr-imei-input').fill('35246809135792001');
    await page.getByTestId('ipdr-imei-input').press('Enter');
    await page.getByText('Device Profile for IMEI: 35246809135792001').waitFor();
    await shot('ipdr-device-linkage');

    await ribbon('ipdrAdvancedAnalysis', 'ipdrGeminiInsights', 'ipdr-ai-insights');
    await page.getByRole('button', { name: 'Generate AI Insights' }).click();
    await page.getByText('Analysis Error').waitFor({ timeout: 30_000 });
    expect(await page.getByRole('alert').textContent()).toContain('API key not configured');
    await shot('ipdr-ai-no-service');
    expect(cs.session.pageErrors).toEqual([]);
  });
});

// The sample case's SMS workbook dropped on the SMS panel in Chromium, then
// every SMS view of the ribbon: grid, dashboard, timeline, recharge tracker,
// content search, contact links, AI flagging without an AI service, and the
// same-number view with its Bengali PDF rendered through pdftoppm.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { pageCase } from './pageCase';
import { dropOnPage, sampleFile } from './dropFiles';
import { downloadedText } from './downloadedText';

const cs = pageCase('sms');
const { download, shot } = cs;

async function drop(selector: string, rel: string) {
  await dropOnPage(cs.session.page, selector, [sampleFile(rel)]);
}

async function open(viewId: string, testId: string) {
  await cs.session.page.click(`.ribbon [data-view-id="${viewId}"]`);
  await cs.session.page.getByTestId(testId).waitFor();
  expect(await cs.session.page.getByText('not available in this build yet').count()).toBe(0);
}

describe('SMS views in the browser', () => {
  it('loads the sample SMS file into the grid and exports it', async () => {
    const { page } = cs.session;
    await page.click('[data-section="sms"] .sidebar-section-head');
    const panel = page.locator('[data-upload-panel="sms"]');
    await drop('[data-upload-panel="sms"] .upload-dropzone', 'sms/SMS_01711223344.xlsx');
    await panel.locator('.upload-progress-item[data-status="success"]').waitFor({ timeout: 30_000 });
    await page.waitForSelector('main[data-content-view="smsDataView"]');
    await page.getByTestId('sms-data-view').waitFor();
    expect(await page.getByTestId('sms-title').textContent()).toBe('SMS Records for SMS Data 1 (93)');
    expect(await page.locator('[data-testid="sms-grid"] tbody tr').count()).toBe(20);
    expect(await page.getByText('Page 1 of 5').count()).toBe(1);
    await shot('sms-grid');
    const csv = await download(() => page.getByRole('button', { name: 'Export CSV' }).click());
    expect(csv.name).toBe('sms_data_1.csv');
    const lines = downloadedText(readFileSync(csv.path)).trimEnd().split('\r\n');
    expect(lines[0]).toBe('StartTime,A Party,B Party,Direction,Message Content');
    expect(lines.length).toBe(94);
  });

  it('shows the dashboard, the timeline, the recharge tracker and content search', async () => {
    const { page } = cs.session;
    await open('smsDashboardView', 'sms-dashboard');
    expect(await page.locator('[data-stat="Total SMS"] .sms-stat-value').textContent()).toBe('93');
    await page.locator('[data-testid="sms-dashboard"] .recharts-bar-rectangle').first().waitFor();
    await shot('sms-dashboard');

    await open('smsTimelineView', 'sms-timeline');
    const timeline = await download(() => page.getByRole('button', { name: 'Export Timeline Data' }).click());
    expect(timeline.name).toMatch(/^sms_daily_activity_timeline_\d{4}-\d{2}-\d{2}\.csv$/);
    const days = downloadedText(readFileSync(timeline.path)).trimEnd().split('\r\n').slice(1);
    expect(days.reduce((n, l) => n + Number(l.split(',')[3]), 0)).toBe(93);

    await open('smsRechargeView', 'sms-recharge');
    const recharge = await page.locator('[data-testid="sms-recharge-table"] tbody tr').allTextContents();
    // The operator's top-up is listed with its amount; Nagad's Send Money confirmation is not a recharge.
    expect(recharge.length).toBe(1);
    expect(recharge[0]).toContain('16216');
    expect(recharge[0]).toContain('500.00');

    await open('smsContentSearch', 'sms-content-search');
    await page.getByTestId('sms-search-input').fill('taka');
    await page.getByTestId('sms-search-input').press('Enter');
    await page.getByText(/^Search Results for "taka" \(\d+ found\)$/).waitFor();
    expect((await page.locator('[data-testid="sms-search-results"] mark').first().textContent())?.toLowerCase()).toBe('taka');
    await shot('sms-content-search');
  });

  it('opens a contact link and says clearly that no AI service is set up', async () => {
    const { page } = cs.session;
    await open('smsContactLinks', 'sms-contact-links');
    expect(await page.locator('[data-testid="sms-links-table"] tbody tr').count()).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Details' }).first().click();
    const dialog = page.getByRole('dialog');
    const title = await dialog.locator('h3').textContent();
    expect(title).toMatch(/^Messages: \S+ & \S+$/);
    const messages = await download(() => dialog.getByRole('button', { name: 'Export Messages' }).click());
    expect(messages.name).toMatch(/^sms_link_details_Messages__\w+_vs_\w+\.csv$/);
    await dialog.getByRole('button', { name: 'Close' }).click();

    await open('smsAlertFlagging', 'sms-alert-flagging');
    await page.getByRole('button', { name: 'Analyze 93 SMS' }).click();
    await page.getByText('Analysis Results (93 items)').waitFor({ timeout: 30_000 });
    const alert = await page.getByRole('alert').textContent();
    expect(alert).toContain('Error analyzing SMS ID');
    expect(alert).toContain('API key not configured');
    await shot('sms-flagging-no-service');
  });

  it('lists the sample numbers on both sides and writes a readable Bengali PDF', async () => {
    const { page } = cs.session;
    await open('smsSameNumberABParty', 'sms-same-number-view');
    const numbers = await page.locator('[data-testid="snab-table"] .snab-number').allTextContents();
    expect(numbers).toContain('8801711223344');
    await shot('sms-same-number');
    const pdf = await download(() => page.getByRole('button', { name: 'PDF রিপোর্ট' }).click());
    expect(pdf.name).toBe('sms_investigation_report.pdf');
    execFileSync('pdftoppm', ['-r', '80', '-png', '-f', '1', '-l', '1', pdf.path, join(cs.out, 'sms-same-number-pdf')]);
    if (cs.shots) execFileSync('pdftoppm', ['-r', '80', '-png', '-f', '1', '-l', '1', pdf.path, join(cs.shots, 'sms-same-number-pdf')]);
    // Title and the Bengali headers are drawn as shaped images; numbers stay text.
    const images = execFileSync('pdfimages', ['-list', pdf.path]).toString('utf8').trim().split('\n').slice(2);
    expect(images.length).toBeGreaterThanOrEqual(6);
    expect(execFileSync('pdftotext', [pdf.path, '-']).toString('utf8')).toContain('8801711223344');
    expect(cs.session.pageErrors).toEqual([]);
  });
});

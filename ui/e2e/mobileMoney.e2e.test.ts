// The sample case's Nagad and bKash statements dropped on their panels in
// Chromium, then every statement view of the ribbon: grids and timelines,
// dashboards, frequent contacts, the AI review without an AI service, the
// bKash service breakdowns and the account networks with their exports.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { pageCase } from './pageCase';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { pngStats } from './desktop';
import { downloadedText } from './downloadedText';

const cs = pageCase('mfs');
const { download, shot } = cs;

async function drop(panel: string, rels: string[]) {
  await dropOnPage(cs.session.page, zoneOf(panel), rels.map((rel) => sampleFile(rel)));
  await cs.session.page.waitForFunction(
    ([p, n]) => document.querySelectorAll(`[data-upload-panel="${p}"] .upload-progress-item[data-status="success"]`).length === n,
    [panel, rels.length] as const, { timeout: 30_000 },
  );
}

async function open(viewId: string, testId: string) {
  const { page } = cs.session;
  const group = viewId.startsWith('nagad') ? 'nagadAnalysis' : viewId.startsWith('bkash') ? 'bkashAnalysis' : 'roketAnalysis';
  if ((await page.locator(`.ribbon [data-view-id="${viewId}"]`).count()) === 0) await page.click(`.ribbon [data-view-id="${group}"]`);
  await page.click(`.ribbon [data-view-id="${viewId}"]`);
  await page.getByTestId(testId).waitFor();
  expect(await page.getByText('not available in this build yet').count()).toBe(0);
}

const today = () => new Date().toISOString().slice(0, 10);
const statValue = (label: string) =>
  cs.session.page.locator('[data-testid="mm-graph-stats"] dt', { hasText: label }).locator('xpath=following-sibling::dd[1]').textContent();

describe('mobile-money statement views in the browser', () => {
  it('loads the sample statements', async () => {
    const { page } = cs.session;
    await page.click('[data-section="mfs"] .sidebar-section-head');
    await drop('nagad', ['mobile_money/Nagad_Statement_01711223344.xlsx']);
    await drop('bkash', ['mobile_money/bKash_Statement_01713667788.xlsx', 'mobile_money/bKash_Statement_01819556677.xlsx']);
  });

  it('shows the statement grids with file tabs, filters and CSV export', async () => {
    const { page } = cs.session;
    await open('nagadDataGrid', 'nagad-data-grid');
    expect(await page.getByTestId('mm-grid-heading').textContent()).toBe('Nagad Statement Records (26) for Nagad Statement 1');
    expect(await page.locator('[data-testid="mm-records-table"] tbody tr').count()).toBe(20);
    await page.getByText('Page 1 of 2 (Total: 26 records)').waitFor();
    await shot('nagad-grid');
    const csv = await download(() => page.getByRole('button', { name: 'Export CSV' }).click());
    expect(csv.name).toBe('nagad_statement_1.csv');
    const lines = downloadedText(readFileSync(csv.path)).trimEnd().split('\r\n');
    expect(lines).toHaveLength(27);
    expect(lines[0]).toBe('SI.,TXN DATE TIME,TXN ID,TXN TYPE,STATEMENT FOR ACC,TXN WITH ACC,CHANNEL,REFERENCE,TXN TYPE DR CR,TXN AMT,AVAILABLE BLC AFTER TXN,STATUS');

    await page.getByRole('button', { name: 'Show Filters' }).click();
    await page.locator('#searchTermNagad').fill('01819556677');
    await page.getByRole('button', { name: 'Apply Filters' }).click();
    await page.getByText('Nagad Statement Records (1) for Nagad Statement 1').waitFor();
    await page.getByRole('button', { name: 'Reset Filters' }).click();
    await page.getByText('Nagad Statement Records (26) for Nagad Statement 1').waitFor();

    await open('bkashDataGrid', 'bkash-data-grid');
    const tabs = page.locator('.mm-tabs [role="tab"]');
    const names = await tabs.allTextContents();
    expect([...names].sort()).toEqual(['bKash Statement 1', 'bKash Statement 2']);
    const first = await page.getByTestId('mm-grid-heading').textContent();
    expect(first).toContain(`for ${names[0]}`);
    await tabs.nth(1).click();
    await page.waitForFunction((before) => document.querySelector('[data-testid="mm-grid-heading"]')?.textContent !== before, first);
    expect(await page.getByTestId('mm-grid-heading').textContent()).toMatch(new RegExp(`^bKash Transactions \\(\\d+\\) for ${names[1]}$`));
    await shot('bkash-grid');

    await open('bkashTransactionTimeline', 'bkash-timeline');
    // Every selected file's rows, as the heading says (not the grid's active tab).
    expect(await page.getByTestId('mm-grid-heading').textContent()).toBe('bKash Transaction Timeline (32) (Across 2 files)');
    const timeline = await download(() => page.getByRole('button', { name: 'Export Timeline' }).click());
    expect(timeline.name).toBe('bkash_timeline_export.csv');
    await open('nagadTransactionTimeline', 'nagad-timeline');
    expect(await page.getByTestId('mm-grid-heading').textContent()).toBe('Nagad Transaction Timeline (26)');
    await open('roketDataGrid', 'roket-data-grid');
  });

  it('shows the Nagad dashboard with per-chart exports', async () => {
    const { page } = cs.session;
    await open('nagadTransactionDashboard', 'nagad-dashboard');
    expect(await page.locator('[data-stat="Total Transactions"] .mm-stat-value').textContent()).toBe('26');
    expect(await page.locator('[data-stat="Total Debit"] .mm-stat-value').textContent()).toMatch(/^BDT [\d,]+\.\d\d$/);
    expect(await page.getByTestId('mm-date-span').textContent()).toMatch(/^Data from \d\d\/\d\d\/\d{4} to \d\d\/\d\d\/\d{4}$/);
    await page.locator('[data-chart="Daily Transaction Volume"] .recharts-bar-rectangle').first().waitFor();
    await shot('nagad-dashboard');
    const csv = await download(() => page.locator('[data-chart="Daily Transaction Volume"]').getByRole('button', { name: 'Export' }).click());
    expect(csv.name).toBe('nagad_dashboard_dailyvolume.csv');
    const lines = downloadedText(readFileSync(csv.path)).trimEnd().split('\r\n');
    expect(lines[0]).toBe('date,creditCount,debitCount,totalCount,creditAmount,debitAmount');
    expect(lines[1]).toMatch(/^2026-03-\d\d,\d+,\d+,\d+,/);
  });

  it('shows the bKash dashboard with its top senders', async () => {
    const { page } = cs.session;
    await open('bkashTransactionDashboard', 'bkash-dashboard');
    await page.locator('[data-chart="Top Senders (by Txn Count)"] .recharts-bar-rectangle').first().waitFor();
    await shot('bkash-dashboard');
    const csv = await download(() => page.locator('[data-chart="Top Senders (by Txn Count)"]').getByRole('button', { name: 'Export' }).click());
    expect(csv.name).toBe('bkash_dashboard_topsenders.csv');
    expect(downloadedText(readFileSync(csv.path)).split('\r\n')[0]).toBe('name,count,volume');
  });

  it('lists frequent contacts and opens a printable contact dialog', async () => {
    const { page } = cs.session;
    await open('nagadFrequentContacts', 'nagad-frequent-contacts');
    expect(await page.locator('[data-testid="mm-contacts-table"] tbody tr').count()).toBeGreaterThan(0);
    const csv = await download(() => page.getByRole('button', { name: 'Export Contacts List' }).click());
    expect(csv.name).toBe(`nagad_frequent_contacts_${today()}.csv`);
    expect(downloadedText(readFileSync(csv.path)).split('\r\n')[0]).toBe(
      'Contact Account,Sent to Statement (Count),Sent to Statement (Amount),Received from Statement (Count),Received from Statement (Amount),Total Interactions,First Interaction,Last Interaction');

    await open('bkashFrequentContacts', 'bkash-frequent-contacts');
    // Two statements: each row says whose statement it is read from.
    expect(await page.locator('[data-testid="mm-contacts-table"] thead th').first().textContent()).toContain('Statement Account');
    await page.locator('[data-testid="mm-contacts-table"] tbody tr').first().click();
    const dialog = page.getByRole('dialog', { name: 'bKash Frequent Contact Details' });
    await dialog.waitFor();
    expect(await dialog.textContent()).toMatch(/Total Amount: BDT [\d,]+\.\d\d/);
    await page.evaluate(() => { (window as unknown as { print: () => void }).print = () => {}; });
    await dialog.getByRole('button', { name: 'Print Details' }).click();
    expect(await page.evaluate(() => document.body.classList.contains('printing-mfs-modal'))).toBe(true);
    await shot('bkash-contact-detail');
    await dialog.locator('.modal-foot').getByRole('button', { name: 'Close' }).click();
    expect(await page.evaluate(() => document.body.classList.contains('printing-mfs-modal'))).toBe(false);
  });

  it('runs the AI review and says clearly that no AI service is set up', async () => {
    const { page } = cs.session;
    await open('nagadSuspiciousActivity', 'nagad-suspicious-activity');
    await page.getByRole('button', { name: 'Analyze 26 Transactions' }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor({ timeout: 30_000 });
    expect(await alert.textContent()).toMatch(/^AI Analysis Error.*API key not configured/);
    await shot('nagad-ai-no-service');
    await open('bkashSuspiciousActivity', 'bkash-suspicious-activity');
    expect(await page.getByRole('button', { name: /^Analyze \d+ Transactions$/ }).isEnabled()).toBe(true);
  });

  it('breaks the bKash statements down by service with CSV lists', async () => {
    const { page } = cs.session;
    await open('bkashCashFlow', 'bkash-cash-flow');
    // Two statements loaded: each read from its own owner's side.
    await page.getByText(/^Analysis of Cash In and Cash Out transactions\. Identified Statement Owners: 01\d{9}, 01\d{9}$/).waitFor();
    expect(await page.locator('[data-testid="cash-flow-accounts"] tbody tr').count()).toBe(2);
    expect(await page.locator('[data-stat="Total Cash In"] .mm-stat-value').textContent()).toMatch(/^BDT [\d,]+\.\d\d$/);
    await page.locator('[data-chart="Daily Cash Flow (In vs Out)"] .recharts-bar-rectangle').first().waitFor();
    await shot('bkash-cash-flow');
    for (const [id, testId, file, header] of [
      ['bkashAirtime', 'bkash-airtime', 'bkash_airtime_analysis.csv', 'Recharged Number,Total Amount (BDT),Recharge Count,First Recharge,Last Recharge'],
      ['bkashPayment', 'bkash-payment', 'bkash_payment_analysis.csv', 'Merchant Account,Merchant Name,Total Paid (BDT),Payment Count'],
      ['bkashSendMoney', 'bkash-send-money', 'bkash_send_money_analysis.csv', 'Recipient Number,Total Amount Sent (BDT),Transaction Count,First Transaction,Last Transaction'],
    ]) {
      await open(id, testId);
      expect(await page.locator('[data-testid="mm-service-table"] tbody tr').count()).toBeGreaterThan(0);
      const csv = await download(() => page.getByRole('button', { name: 'Export List' }).click());
      expect(csv.name).toBe(file);
      expect(downloadedText(readFileSync(csv.path)).split('\r\n')[0]).toBe(header);
    }
    await shot('bkash-send-money');
  });

  it('draws the Nagad account network and filters it by activity', async () => {
    const { page } = cs.session;
    await open('nagadNetworkVisualizer', 'nagad-network');
    await page.locator('[data-testid="nagad-network-canvas"] canvas').first().waitFor();
    const nodes = Number(await statValue('নোড'));
    expect(nodes).toBeGreaterThan(1);
    expect(await statValue('টপ হাব')).toMatch(/^01711223344 \(\d+ txns\)$/);
    await page.getByLabel('Min Tx').fill('1000');
    await page.getByText(/^No visualizable interactions in the current Nagad data/).waitFor();
    expect(await statValue('নোড')).toBe('0');
    await page.getByLabel('Min Tx').fill('0');
    await page.getByLabel('Find Account').fill('01819556677');
    await page.getByLabel('Find Account').press('Enter');
    await page.getByText('1 node(s) found.').waitFor();
    await page.getByLabel('Find Account').fill('nobody');
    await page.getByRole('button', { name: 'Search account' }).click();
    await page.getByText('Node "nobody" not found.').waitFor();
    await page.waitForTimeout(600);
    await shot('nagad-network');
    const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
    expect(png.name).toBe(`nagad_network_graph_${today()}.png`);
    expect(readFileSync(png.path).subarray(1, 4).toString()).toBe('PNG');
    const json = await download(() => page.getByRole('button', { name: 'JSON' }).click());
    expect(json.name).toBe(`nagad_network_graph_data_${today()}.json`);
    const elements = JSON.parse(downloadedText(readFileSync(json.path))) as Array<{ group: string; data: { id: string } }>;
    expect(elements.filter((e) => e.group === 'nodes').length).toBe(nodes);
    expect(elements.some((e) => e.data.id === '01711223344->01819556677')).toBe(true);
  });

  it('draws the Nagad account network through WebGL when the setting asks for it, with the same counts, search, tool tip and exports', async () => {
    const { page } = cs.session;
    const nodes = Number(await statValue('নোড'));
    await page.evaluate(() => localStorage.setItem('kestriumGraphRenderer', 'webgl'));
    try {
      await open('nagadTransactionDashboard', 'nagad-dashboard');
      await open('nagadNetworkVisualizer', 'nagad-network');
      await page.locator('[data-testid="nagad-network-canvas"][data-renderer=webgl] canvas').first().waitFor();
      expect(Number(await statValue('নোড'))).toBe(nodes);
      await page.waitForTimeout(1000);
      expect(pngStats(await page.getByTestId('nagad-network-canvas').screenshot()).distinctColors).toBeGreaterThan(10);
      const box = (await page.getByTestId('nagad-network-canvas').boundingBox())!;
      let hit = false;
      for (let y = box.y + 20; y < box.y + box.height - 20 && !hit; y += 19) {
        for (let x = box.x + 20; x < box.x + box.width - 20 && !hit; x += 6) {
          await page.mouse.move(x, y);
          hit = (await page.locator('.mm-graph-tooltip').count()) > 0;
        }
      }
      expect(hit).toBe(true);
      expect(await page.locator('.mm-graph-tooltip').textContent()).toMatch(/^(Account:|From:)/);
      await page.getByLabel('Find Account').fill('01819556677');
      await page.getByLabel('Find Account').press('Enter');
      await page.getByText('1 node(s) found.').waitFor();
      const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
      expect(png.name).toBe(`nagad_network_graph_${today()}.png`);
      expect(pngStats(readFileSync(png.path)).distinctColors).toBeGreaterThan(10);
      const json = await download(() => page.getByRole('button', { name: 'JSON' }).click());
      const elements = JSON.parse(downloadedText(readFileSync(json.path))) as Array<{ group: string; data: { id: string }; position?: { x: number } }>;
      expect(elements.filter((e) => e.group === 'nodes').length).toBe(nodes);
      expect(elements.find((e) => e.group === 'nodes')?.position?.x).toEqual(expect.any(Number));
      expect(cs.session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  });

  it('draws the bKash network over both statements and narrows it to one type', async () => {
    const { page } = cs.session;
    await open('bkashNetworkVisualizer', 'bkash-network');
    await page.locator('[data-testid="bkash-network-canvas"] canvas').first().waitFor();
    const all = Number(await statValue('কানেকশন'));
    expect(all).toBeGreaterThan(1);
    await page.locator('.mm-graph-types label', { hasText: /^Send Money$/ }).locator('input').check();
    await page.waitForFunction((n) => {
      const dd = [...document.querySelectorAll('[data-testid="mm-graph-stats"] dt')].find((d) => d.textContent === 'কানেকশন')?.nextElementSibling;
      return dd && Number(dd.textContent) < n;
    }, all);
    await page.getByRole('button', { name: 'Clear' }).click();
    await page.waitForTimeout(600);
    await shot('bkash-network');
    const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
    expect(png.name).toBe(`bkash_network_graph_${today()}.png`);
    expect(cs.session.pageErrors).toEqual([]);
  });
});

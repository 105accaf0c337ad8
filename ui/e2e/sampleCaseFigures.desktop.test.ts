// The real window with the whole sample case loaded once: the headline
// figures of the views an investigator quotes, read from the page's text and
// compared with the planted answers of the sample case (samples/README.md,
// scripts/gen-demo-data) and with the other views that show the same figure.
// The view models have their own known-answer tests; this check catches the
// wiring between the stores and the views (a view reading one tab's rows, a
// heading counting other records than its table, a figure that is a sum
// where the records hold a distinct count). KESTRIUM_SHOT_DIR keeps a
// screenshot of the views for a look.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, ensureSamples, SAMPLE_CASE, sampleFile, zoneOf } from './dropFiles';

beforeAll(() => ensureSamples());
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

const shots = process.env.KESTRIUM_SHOT_DIR;
const shot = async (name: string) => {
  if (!shots) return;
  await app.waitForPaint();
  writeFileSync(join(shots, `${name}.png`), await app.screenshot());
};

const RAHIM = '8801711223344';
const JAMAL = '8801713667788';
const KARIM = '8801819556677';

/**
 * Opens a view the way the ribbon does (its tab, its service group, its
 * button) and answers the content area's text once `until` (a pattern over
 * that text) is found, or after 30 s with whatever is shown.
 */
async function view(tab: string, id: string, until: RegExp, group?: string): Promise<string> {
  const text = await app.execAsync<string>(
    `const [tab, id, group, until] = arguments;
     const done = arguments[arguments.length - 1];
     const main = () => document.querySelector('main.content-area');
     const start = performance.now();
     document.querySelector('[data-tab-id="' + tab + '"]').click();
     const step = () => {
       const button = document.querySelector('.ribbon [data-view-id="' + id + '"]');
       if (!button && group) document.querySelector('.ribbon [data-view-id="' + group + '"]')?.click();
       if (button && main()?.dataset.contentView !== id) button.click();
       const m = main();
       const text = m && m.dataset.contentView === id && !m.querySelector('.loading-spinner') ? m.innerText : '';
       if ((text && new RegExp(until).test(text)) || performance.now() - start > 30000) done(text || (m ? m.innerText : ''));
       else setTimeout(step, 100);
     };
     setTimeout(step, 50);`,
    [tab, id, group ?? '', until.source],
  );
  return text;
}

/** Waits until the content area's text matches `pattern` and answers it. */
async function mainText(pattern: RegExp): Promise<string> {
  await app.waitFor(`new RegExp(${JSON.stringify(pattern.source)}).test(document.querySelector('main.content-area')?.innerText || '')`, 30_000);
  return app.exec<string>('return document.querySelector("main.content-area").innerText;');
}

const clickButton = (text: string, scope = 'main') =>
  app.exec(`const b = [...document.querySelectorAll(${JSON.stringify(scope + ' button')})].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
    if (!b) throw new Error('no button ' + ${JSON.stringify(text)}); b.click();`);

/** The table rows of the content area as arrays of cell texts. */
const rows = (selector = 'main.content-area table') =>
  app.exec<string[][]>(`return [...document.querySelectorAll(${JSON.stringify(selector + ' tbody tr')})].map((tr) => [...tr.cells].map((td) => td.innerText.trim()));`);

describe('the sample case in the desktop window', () => {
  it('loads every file of the case on its panel', async () => {
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.exec('for (const k of ["cdr", "ipdr", "lac", "sms", "voip", "mfs", "whatsapp"]) document.querySelector("[data-section=" + k + "] .sidebar-section-head").click();');
    // CDR records are placed on towers: the tower database first.
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    // The panels import side by side; the chat last, as its panel shows the import by opening the chat's grid.
    const sheets = SAMPLE_CASE.filter(([panel]) => panel !== 'whatsapp');
    for (const [panel, files] of sheets) await dropInWindow(app, zoneOf(panel), files.map((f) => sampleFile(f)));
    for (const [panel, files] of sheets) {
      await app.waitFor(`document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item[data-status=success]').length === ${files.length}`, 60_000);
    }
    await dropInWindow(app, zoneOf('whatsapp'), [sampleFile('whatsapp/WhatsApp Chat with Karim.txt')]);
    await app.waitFor('document.querySelector("main[data-content-view=whatsappDataView]")', 60_000);
  });

  it('counts every file and record on the dashboard', async () => {
    const text = await view('dashboard', 'dashboard', /Total Files/);
    const fact = (k: string) => app.exec<string>(`return document.querySelector('[data-fact=${k}]').textContent;`);
    // 3 CDR, IPDR, LAC, SMS, VoIP, Nagad, 2 bKash and the chat.
    expect(await fact('files')).toBe('11');
    for (const [n, label] of [['2,208', 'CDR Records'], ['300', 'IPDR Records'], ['60', 'LAC Records'], ['93', 'SMS Records'], ['40', 'VoIP Records'], ['57', 'Mobile Finance'], ['9', 'WhatsApp Messages']]) {
      expect(text).toContain(`${n}\n${label}`);
    }
    // The records as loaded: 58 statement rows behind the 57 transfers, and the chat's 9 messages.
    expect(text).toContain("transfers from 58 statement rows (1 in both parties' statements, counted once)");
    expect(await fact('records')).toBe('2,768');
    expect(text).toContain('7 of 7 sources have data');
    await shot('dashboard');
  });

  it('gives each bKash statement its own owner, contacts and cash flow', async () => {
    await view('mobileFinanceAnalysis', 'bkashFrequentContacts', /Statement Account/, 'bkashAnalysis');
    const contacts = await rows();
    // Contacts with two or more interactions, per statement: the transfer
    // between the two holders is one interaction in each, so neither is a frequent contact.
    expect(contacts.filter((r) => r[0] === '01713667788').map((r) => r[1]).sort())
      .toEqual(['01322000707', '01511001111', '01556000404', '01715000202', '01755000808', '01817000303']);
    expect(contacts.filter((r) => r[0] === '01819556677').map((r) => r[1]).sort()).toEqual(['01755000808', '01811000909']);
    expect(contacts).toHaveLength(8);

    const flow = await view('mobileFinanceAnalysis', 'bkashCashFlow', /Per Statement Account/, 'bkashAnalysis');
    expect(flow).toContain('Identified Statement Owners: 01713667788, 01819556677');
    expect(flow).toMatch(/Total Cash In\nBDT 29,900\.00\n10 transactions/);
    expect(flow).toContain('01713667788\tBDT 4,300.00\t7');
    // The agent's cash-in of Tk 24,500 that the chain moved on.
    expect(flow).toContain('01819556677\tBDT 25,600.00\t3');
    expect(flow).toContain('01819000999\tBDT 24,500.00\t1');
    await shot('bkash-cash-flow');
  });

  it('shows both statements in the timelines and one balance line per account', async () => {
    expect(await view('mobileFinanceAnalysis', 'bkashTransactionTimeline', /Timeline \(\d+\)/, 'bkashAnalysis'))
      .toContain('bKash Transaction Timeline (32) (Across 2 files)');
    expect(await view('mobileFinanceAnalysis', 'nagadTransactionTimeline', /Timeline \(\d+\)/, 'nagadAnalysis'))
      .toContain('Nagad Transaction Timeline (26)');
    const dashboard = await view('mobileFinanceAnalysis', 'bkashTransactionDashboard', /Balance \(/, 'bkashAnalysis');
    expect(dashboard).toMatch(/Total Transactions\n32\n/);
    expect(dashboard).toContain('Balance (01713667788)Balance (01819556677)');
  });

  it('counts the transfer in both statements once in the pool and follows the chain', async () => {
    // 26 Nagad and 32 bKash rows, the Tk 24,000 transfer in both bKash statements.
    const unified = await view('mobileFinanceAnalysis', 'mfsUnifiedDashboard', /ইউনিক অ্যাকাউন্ট/, 'mfsOverview');
    expect(unified).toMatch(/মোট ট্রানজেকশন\n৫৭\nমোট টাকা \(৳\)\n১,৫৩,২৫০\nইউনিক অ্যাকাউন্ট\n১৭\nনগদ\n২৬\nবিকাশ\n৩১\n/);

    await view('mobileFinanceAnalysis', 'bkashFraudHub', /মোট 57 ট্রানজেকশন, 17 অ্যাকাউন্ট/, 'bkashAnalysis');
    await clickButton('Run Analysis');
    // The AI provider is a closed port: the rules and detectors alone.
    const hub = await mainText(/Risk Score\n\d+/);
    expect(hub).toMatch(/Risk Score\n49\nrules only/);
    expect(hub).toMatch(/Severity\nMedium/);
    expect(hub).toContain('The AI part did not run');
    expect(hub).not.toContain('No immediate action required');
    expect(hub).toContain('Rule-Based Signals (1)\nPass-through Chain\nMoney passed through 2 accounts within 78 minutes: '
      + '01711223344 → 01819556677 → 01713667788 → 01911000777 (BDT 25,000 → 24,500 → 24,000 → 23,500; Nagad, bKash).');
    expect(hub).toContain('Detector Findings (2)');
    await shot('fraud-hub-rules-only');

    await app.exec('[...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === "Fraud Typology").click();');
    const typology = await mainText(/Fraud Typology \(Bangladesh\)\n/);
    expect(typology.match(/Mule Account pattern detected for account \d+/g)?.sort()).toEqual([
      'Mule Account pattern detected for account 01713667788', 'Mule Account pattern detected for account 01819556677']);
    expect(typology).not.toContain('immediate_cashout');
    expect(typology).not.toContain('80%');
  });

  it('tracks the recharge and not the Nagad transfer notice', async () => {
    const text = await view('smsAnalysis', 'smsRechargeView', /recharge messages/);
    expect(text).toContain('(Total: 1 recharge messages)');
    expect(await rows()).toEqual([['03/03/2026 09:12:00', '16216', RAHIM, '500.00', 'N/A', 'Recharge Tk 500 successful. Your balance is Tk 512.40']]);
  });

  it('names whole numbers on both sides in the three same-number views', async () => {
    const cdr = await view('data', 'cdrSameNumberABParty', /\(3\)/);
    expect((await rows()).map((r) => [r[0], r[3]])).toEqual([[JAMAL, '755 / 107'], [RAHIM, '744 / 108'], [KARIM, '709 / 111']]);
    expect(cdr).toContain(`${JAMAL}\n${RAHIM}\n${KARIM}\n`);

    // Rahim and Jamal on the meeting cell, each once called by the other.
    await view('lacAnalysis', 'lacSameNumberABParty', /\(2\)/, 'lacPatternAnalysis');
    expect((await rows()).map((r) => [r[0], r[3]])).toEqual([[RAHIM, '5 / 1'], [JAMAL, '5 / 1']]);

    const sms = await view('smsAnalysis', 'smsSameNumberABParty', /\(13\)/);
    expect((await rows())[0].slice(0, 4)).toEqual([RAHIM, 'Dual Role', '93', '53 / 40']);
    expect(sms).toContain(`\n${RAHIM}\n`);
  });

  it('gives Device Analysis and Anomaly Detection the same handsets and SIMs', async () => {
    // Rahim's SIM in two handsets; Jamal's and Karim's one each: 4 handsets, 3 SIMs.
    const devices = await view('data', 'deviceAnalysis', /Avg SIMs\/Device/);
    expect(devices).toMatch(/2,208\nTotal Records\n4\nUnique Devices\n3\nTotal SIMs\n/);
    expect((await rows()).map((r) => r[2])).toEqual(['1', '1', '1', '1']);
    const anomaly = await view('data', 'anomalyDetection', /Ready to analyze/);
    expect(anomaly).toContain('Ready to analyze: 16 numbers, 0 handsets with several SIMs, 1 SIM in several handsets');
    await view('data', 'deviceAnalysis', /Avg SIMs\/Device/);
    await shot('device-analysis');
  });

  it('counts one IPDR user, the subscriber with both MSISDN and IMSI, in every IPDR view', async () => {
    const views: Array<[string, string]> = [
      ['ipdrDataView', 'ipdrDataManagement'], ['ipdrBrowsingBehavior', 'ipdrBehaviorAnalysis'], ['ipdrAppUsage', 'ipdrBehaviorAnalysis'],
      ['ipdrDomainAnalysis', 'ipdrBehaviorAnalysis'], ['ipdrSocialMediaAnalysis', 'ipdrAdvancedAnalysis'], ['ipdrGeminiInsights', 'ipdrAdvancedAnalysis'],
    ];
    for (const [id, group] of views) {
      const text = await view('ipdrAnalysis', id, /Unique Users\n\d+/, group);
      expect(`${id}: ${/Unique Users\n(\d+)/.exec(text)?.[1]}`).toBe(`${id}: 1`);
    }
  });

  it('keeps a missed VoIP call a status, not a destination', async () => {
    const summary = await view('ipNumberAnalysis', 'voipDashboard', /Unique Destinations/);
    expect(summary).toMatch(/Total Calls\n40\n/);
    expect(summary).toMatch(/Unique Destinations\n6\n/);
    expect(summary).not.toMatch(/\nMissed call\n/);
    // Three of the 40 calls are missed; the grid's first page shows one of them.
    await view('ipNumberAnalysis', 'voipDataGrid', /Missed call/);
    const missed = (await rows()).filter((r) => r.includes('Missed call'));
    expect(missed.length).toBeGreaterThan(0);
    expect(missed.every((r) => r[2] === '')).toBe(true);
  });

  it('asks for nothing on opening the LAC time filter and the movement map', async () => {
    expect(await view('lacAnalysis', 'lacTimeBasedFilter', /Apply Time Filters/, 'lacPatternAnalysis')).not.toContain('No records matched');
    const map = await view('data', 'cdrMovementMap', /Movement Path/);
    expect(map).not.toMatch(/upload/i);
  });

  it('prints the tower database address of the meeting cell in the co-location PDF', async () => {
    await view('lacAnalysis', 'lacSameTimeSameTower', /Find Co-Location Events/, 'lacCoLocationAnalysis');
    await clickButton('Find Co-Location Events');
    const found = await mainText(/Found Co-Location Events \(\d+\)/);
    expect(found).toContain(`${RAHIM}, ${JAMAL}`);
    await clickButton('PDF');
    const pdfOf = () => (existsSync(app.dirs.downloads) ? readdirSync(app.dirs.downloads).find((n) => n.startsWith('colocation_events') && n.endsWith('.pdf')) : undefined);
    for (let waited = 0; !pdfOf() && waited < 30_000; waited += 250) await new Promise((r) => setTimeout(r, 250));
    const text = execFileSync('pdftotext', ['-layout', join(app.dirs.downloads, pdfOf()!), '-'], { encoding: 'utf8' });
    const eventLines = text.split('\n').filter((l) => l.startsWith('1200-14845'));
    expect(eventLines.length).toBeGreaterThan(0);
    expect(eventLines.every((l) => l.includes('Kumarpara Haat, Ward No. 17, Dhaka'))).toBe(true);
  });

  it('sees the two people of the chat connected, and focuses one on a click', async () => {
    const network = await view('whatsappAnalysis', 'whatsappNetwork', /All Participants/);
    expect(network).toMatch(/Participants\n2\n/);
    expect(network).toContain('Isolated Participants\nNone: every participant has a connection.');
    await view('whatsappAnalysis', 'whatsappConversation', /Top 10 Senders/);
    await clickButton('Rahim');
    expect(await mainText(/Focus: Rahim/)).toMatch(/Focus: Rahim\nMessages\n5\n/);
  });

  it('groups the global search by source and opens a match in its own tab', async () => {
    await view('dashboard', 'dashboard', /Total Files/);
    await app.exec('document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));');
    await app.waitFor('document.querySelector("[role=dialog] input")');
    await app.exec(`const i = document.querySelector('[role=dialog] input');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, '01819556677');
      i.dispatchEvent(new Event('input', { bubbles: true }));`);
    await app.waitFor('/Found \\d+ results/.test(document.querySelector("[role=dialog]").innerText)', 30_000);
    const found = await app.exec<string>('return document.querySelector("[role=dialog]").innerText;');
    // Karim's 709 CDR rows and the 111 where he is the other party; his 12
    // bKash rows and Jamal's receipt; the Nagad transfer; the SMS to him and the notice naming him.
    expect(found).toContain('Found 836 results');
    for (const g of ['CDR (820, first 20 shown)', 'SMS (2)', 'Nagad (1)', 'bKash (13)']) expect(found).toContain(g);
    // Fields named as their grids title them, not by the records' keys.
    expect(found).toContain('B Party: 8801819556677');
    expect(found).toContain('Trx ID: BH92TX');
    expect(found).not.toMatch(/OtherPartyOrServiceInRecord|PrimaryUserInRecord|trxId:|\bsl:/);
    expect(await app.exec<number>('return [...document.querySelectorAll("[role=dialog] mark")].filter((m) => m.textContent === "01819556677").length;')).toBeGreaterThan(20);
    await app.exec(`[...document.querySelectorAll('[role=dialog] button')].filter((b) => /Trx ID: BH92TX/.test(b.textContent)).pop().click();`);
    await app.waitFor('document.querySelector("main[data-content-view=bkashDataGrid]")', 30_000);
    expect(await app.exec('return document.querySelector(".tab-button-active, [aria-current=page][data-tab-id]")?.dataset.tabId;')).toBe('mobileFinanceAnalysis');
    expect((await mainText(/BH92TX/))).toContain('bKash Transactions (12)');
    await shot('search-match-opened');
  });

  it('draws one link per pair in the link chart and ranks ten nodes per measure', async () => {
    // 3 subscribers x 12 contacts, the 3 of them with each other, Jamal with the fourth man.
    expect(await view('data', 'graph', /\d+ nodes, \d+ links/)).toContain('16 nodes, 40 links');
    await clickButton('Centrality');
    const text = await mainText(/Degree \(top 10 of 16\)/);
    for (const m of ['Betweenness', 'Closeness', 'Eigenvector', 'Degree']) {
      const list = new RegExp(`${m} \\(top 10 of 16\\)\\n((?:\\d+ [\\d.]+\\n){10})`).exec(text)?.[1].trim().split('\n') ?? [];
      expect(list, m).toHaveLength(10);
      // Jamal, the only one linked to the fourth man, leads every measure.
      expect(list[0], m).toMatch(new RegExp(`^${JAMAL} [01]\\.\\d{3}$`));
    }
    // Degree counts linked numbers, as the chart draws them: Jamal 15, Rahim and Karim 14 each, a contact 3.
    const degree = /Degree \(top 10 of 16\)\n((?:\d+ [\d.]+\n){4})/.exec(text)![1].trim().split('\n');
    await shot('link-chart-centrality');
    expect(degree).toEqual([`${JAMAL} 1.000`, `${RAHIM} 0.933`, `${KARIM} 0.933`, expect.stringMatching(/^8801\d+ 0\.200$/)]);
  });
});

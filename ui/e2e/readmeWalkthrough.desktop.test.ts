// The README's first walk through the sample case, step by step in the real
// window, as a new investigator follows it: what each step says the window
// shows is read from the page. With KESTRIUM_SHOT_DIR set, the walk keeps the
// README's pictures (walkthrough-*.png) there; docs/images holds a copy.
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
  writeFileSync(join(shots, `walkthrough-${name}.png`), await app.screenshot());
};

const RAHIM = '8801711223344';
const FOURTH = '8801911000777';
const filesOf = (panel: string) => SAMPLE_CASE.find(([p]) => p === panel)![1];

const mainText = async (pattern: RegExp, timeoutMs = 60_000): Promise<string> => {
  await app.waitFor(`new RegExp(${JSON.stringify(pattern.source)}).test(document.querySelector('main.content-area')?.innerText || '')`, timeoutMs);
  return app.exec<string>('return document.querySelector("main.content-area").innerText;');
};

/** Opens a view the way the ribbon does: its tab, its group where it has one, its button. */
async function open(tab: string, id: string, group?: string): Promise<void> {
  await app.exec(`document.querySelector('[data-tab-id="${tab}"]').click();`);
  await app.execAsync(
    `const [id, group] = arguments; const done = arguments[arguments.length - 1];
     const start = performance.now();
     const step = () => {
       const main = document.querySelector('main.content-area');
       if (main?.dataset.contentView === id) return done(true);
       const button = document.querySelector('.ribbon [data-view-id="' + id + '"]');
       if (button) button.click(); else if (group) document.querySelector('.ribbon [data-view-id="' + group + '"]')?.click();
       if (performance.now() - start > 30000) return done(false);
       setTimeout(step, 100);
     };
     step();`,
    [id, group ?? ''],
  );
  await app.waitFor(`document.querySelector('main.content-area')?.dataset.contentView === ${JSON.stringify(id)}`, 30_000);
}

/** Types into the input `selector` of the page as a user would (React sees the change). */
const type = (selector: string, text: string) =>
  app.exec(`const i = document.querySelector(${JSON.stringify(selector)});
    if (!i) throw new Error('no input ' + ${JSON.stringify(selector)});
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, ${JSON.stringify(text)});
    i.dispatchEvent(new Event('input', { bubbles: true }));`);

const clickButton = (text: string, scope = 'main') =>
  app.exec(`const b = [...document.querySelectorAll(${JSON.stringify(scope + ' button')})].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
    if (!b) throw new Error('no button ' + ${JSON.stringify(text)}); b.click();`);

const progress = (panel: string) =>
  app.exec<Array<[string, string, string]>>(`return [...document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item')]
    .map((li) => [li.dataset.status, li.querySelector('.upload-file-name').textContent, li.querySelector('.upload-message').textContent]);`);

describe('the README walk-through of the sample case', () => {
  it('1. waits for the tower database in the CDR section', async () => {
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    expect(await app.exec<string>('return document.querySelector("[data-testid=tower-status]").textContent;'))
      .toMatch(/^Tower database: \d{1,3}(,\d{3})* towers$/);
  });

  it('2. loads the three CDR files, opens the grid, and sums every file in the CDR Summary', async () => {
    const files = filesOf('cdr');
    await dropInWindow(app, zoneOf('cdr'), files.map((f) => sampleFile(f)));
    await app.waitFor(`document.querySelectorAll('[data-upload-panel=cdr] .upload-progress-item[data-status=success]').length === ${files.length}`, 90_000);
    const items = await progress('cdr');
    expect(items.map(([status, name]) => [status, name]).sort()).toEqual(files.map((f) => ['success', f.split('/').pop()]).sort());
    for (const [, , message] of items) expect(message).toMatch(/^\d{1,3}(,\d{3})* records added\.$/);
    await app.waitFor('document.querySelector("main.content-area")?.dataset.contentView === "data"', 30_000);

    await open('data', 'summary');
    const summary = await mainText(/Summary for: All Uploaded Files \(3\)[\s\S]*Total Records Analyzed/);
    expect(summary).toMatch(/\n2,208\nTotal Records Analyzed\n/);
    await app.exec('document.querySelector("main.content-area").scrollTop = 0;');
    await shot('summary');
  });

  it('3. shows the call chain of 6 March in Conversation Chains and the shortest link in Graph Analysis', async () => {
    await open('data', 'conversationChains');
    await app.waitFor('document.querySelector("main.content-area input[type=search]")', 60_000);
    await type('main.content-area input[type=search]', FOURTH);
    const chains = await mainText(/Call relays through \S+ \(\d+\)/);
    expect(chains).toContain(`Call relays through ${FOURTH} (1)`);
    // Rahim calls Karim, Karim calls Jamal, Jamal calls the fourth number, on 6 March.
    expect(await app.exec<string[]>('return [...document.querySelectorAll("[data-relay]")].map((li) => li.dataset.relay);'))
      .toEqual(['01711223344>01819556677>01713667788>01911000777']);
    expect(chains).toMatch(/01711223344 → 01819556677 → 01713667788 → 01911000777\n06\/03\/2026 10:02/);

    await open('data', 'graph');
    expect(await mainText(/\d+ nodes, \d+ links/)).toContain('16 nodes, 40 links');
    await clickButton('Path');
    await app.waitFor('document.querySelector("[data-panel=path]")');
    await type('[data-panel=path] input[aria-label="Source Node ID"]', RAHIM);
    await type('[data-panel=path] input[aria-label="Target Node ID"]', FOURTH);
    await clickButton('Find', '[data-panel=path]');
    await app.waitFor('document.querySelector("[data-testid=path-message]")', 30_000);
    // Three numbers and the two links between them: Rahim, Jamal (the only one
    // who calls the fourth number, on 6 March, and whom Rahim calls on 7 March), the fourth number.
    expect(await app.exec<string>('return document.querySelector("[data-testid=path-message]").textContent;')).toBe('Path found with 5 elements.');
    await shot('graph');
  });

  it('4. follows the money chain of 5 March across Nagad and bKash in the Fraud Intelligence Hub', async () => {
    await app.exec('document.querySelector("[data-section=mfs] .sidebar-section-head").click();');
    for (const panel of ['nagad', 'bkash']) await dropInWindow(app, zoneOf(panel), filesOf(panel).map((f) => sampleFile(f)));
    for (const panel of ['nagad', 'bkash']) {
      await app.waitFor(`document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item[data-status=success]').length === ${filesOf(panel).length}`, 90_000);
    }
    await open('mobileFinanceAnalysis', 'bkashFraudHub', 'bkashAnalysis');
    await mainText(/Run Analysis/);
    await clickButton('Run Analysis');
    const hub = await mainText(/Risk Score\n\d+/);
    expect(hub).toContain('Pass-through Chain\nMoney passed through 2 accounts within 78 minutes: '
      + '01711223344 → 01819556677 → 01713667788 → 01911000777 (BDT 25,000 → 24,500 → 24,000 → 23,500; Nagad, bKash).');
    // The picture shows the signal that follows the chain.
    await app.exec(`const all = [...document.querySelectorAll('main.content-area *')].filter((e) => e.children.length === 0 && e.textContent.trim() === 'Pass-through Chain');
      all[0]?.scrollIntoView({ block: 'center' });`);
    await shot('fraud');
  });

  it('5. saves an export at once and says where', async () => {
    await open('data', 'data');
    await clickButton('Export');
    await app.waitFor('document.querySelector("[role=menu]")');
    await clickButton('Export as Excel', '[role=menu]');
    await app.waitFor('document.querySelector("[data-download-notice]")', 60_000);
    const notice = await app.exec<string>('return document.querySelector("[data-download-notice] .download-notice-text").textContent;');
    expect(notice).toMatch(/^Saved \S+\.xlsx in \S/);
    const saved = /^Saved (\S+\.xlsx) in /.exec(notice)![1];
    expect(existsSync(app.dirs.downloads) && readdirSync(app.dirs.downloads)).toContain(saved);
  });
});

// The real window: the embedded tower database loads by itself shortly after
// start (all unique towers of the embedded files), and the sample CDR
// workbooks dropped on the CDR panel are imported.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it, vi } from 'vitest';
import { loadTowerDatabaseFromAssets } from '../towers/towerDatabase';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
// The window may still be writing its shader cache while the session folder is removed: a failed close only warns.
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

/** What the loader gives for the files the build embedded, read here from the source folder. */
async function expectedTowerCount(): Promise<number> {
  const dir = join(top, 'tower-database');
  const quiet = vi.spyOn(console, 'log').mockImplementation(() => {});
  const fetch = async (url: string) => {
    try {
      return new Response(readFileSync(join(dir, decodeURIComponent(url.slice(url.lastIndexOf('/') + 1)))));
    } catch {
      return new Response('', { status: 404 });
    }
  };
  const towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: 'file:///x/index.html', yieldToUi: async () => {} });
  quiet.mockRestore();
  return towers.length;
}

describe('embedded tower database in the desktop window', () => {
  it('loads every unique embedded tower without being asked', async () => {
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    const shown = await app.exec<string>('return document.querySelector("[data-testid=tower-status]").dataset.towerCount;');
    expect(Number(shown)).toBe(await expectedTowerCount());
  });

  it('imports the sample CDR workbooks dropped on the CDR panel', async () => {
    const files = ['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'].map((name) => sampleFile(`cdr/${name}`));
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor(
      'document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 3',
      60_000,
    );
    const messages = await app.exec<string[]>(
      'return [...document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item .upload-message")].map((e) => e.textContent);',
    );
    for (const m of messages) expect(m).toMatch(/^\d{3,} records added\.$/);
    await app.waitFor('document.querySelector("main[data-content-view=data]")');
  });
});

// Face matching in Chromium with the real models: enrol a suspect from a
// sample photo of the face-api package, find them in another copy of it, miss
// with a photo of other people, and keep the profile across a reload. The
// models come from the served /models folder, like the host's embedded assets.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const modelsDir = join(top, 'models');
const fixtures = join(top, 'ui', 'media', 'fixtures');

let s: BrowserSession;
let page: Page;
let work: string;
const offMachine: string[] = [];
const requested: string[] = [];

const profileSection = () => page.locator('section[aria-labelledby="fm-profile-title"]');
const querySection = () => page.locator('section[aria-labelledby="fm-query-title"]');

beforeAll(async () => {
  for (const need of [join(modelsDir, 'face_recognition_model.bin'), join(fixtures, 'sample1.jpg'), join(DEFAULT_DIST, 'index.html')]) {
    if (!existsSync(need)) throw new Error(`missing ${need}: run scripts/build (it runs scripts/gen-models) first`);
  }
  work = mkdtempSync(join(tmpdir(), 'kestrium-face-'));
  // The built interface plus the models beside it, as the asset table has them.
  const site = join(work, 'site');
  execFileSync('mkdir', ['-p', site]);
  for (const entry of readdirSync(DEFAULT_DIST)) symlinkSync(join(DEFAULT_DIST, entry), join(site, entry));
  symlinkSync(modelsDir, join(site, 'models'));
  // Smaller copies keep the flow quick; the query is re-scaled and re-encoded.
  execFileSync('convert', [join(fixtures, 'sample1.jpg'), '-resize', '1200x', '-quality', '90', join(work, 'suspect.jpg')]);
  execFileSync('convert', [join(fixtures, 'sample1.jpg'), '-resize', '900x', '-quality', '70', join(work, 'cctv.jpg')]);
  execFileSync('convert', [join(fixtures, 'sample2.jpg'), '-resize', '1000x', join(work, 'others.jpg')]);

  s = await startBrowser({ distDir: site, localStorage: { vantrelWelcomeSeen: 'true' } });
  page = s.page;
  s.context.on('request', (r) => {
    const u = new URL(r.url());
    requested.push(u.pathname);
    if (u.hostname !== '127.0.0.1' && (u.protocol === 'http:' || u.protocol === 'https:')) offMachine.push(r.url());
  });
  await page.waitForSelector('nav[aria-label="Tabs"]');
  await page.click('button[aria-label="User Menu"]');
  await page.click('[role="menu"] >> text="Face Matching"');
  await page.waitForSelector('h2:text("Face Matching & Recognition System")');
}, 120_000);

afterAll(async () => {
  await s?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('face matching with the published models', () => {
  it('enrols a suspect from a photo', async () => {
    await page.setInputFiles('[data-testid="profile-input"]', join(work, 'suspect.jpg'));
    await profileSection().locator('.fm-badge:text-matches("\\\\d+ Faces? Detected")').waitFor({ timeout: 90_000 });
    await page.fill('label:has-text("Suspect Name") input', 'Sample Suspect');
    await page.fill('label:has-text("Case Name") input', 'Case 13');
    await page.click('button:has-text("ডাটাবেজে সেভ করুন")');
    await page.waitForSelector('h3:has-text("Face Database (1)")', { timeout: 60_000 });
    const card = page.locator('[data-testid="face-profile"]');
    expect(await card.textContent()).toContain('Sample Suspect');
    expect(await card.textContent()).toContain('Case: Case 13');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vantrel_face_profiles') ?? '[]'));
    expect(stored).toHaveLength(1);
    expect(stored[0].descriptor).toHaveLength(128);
    expect(['high', 'medium', 'low']).toContain(stored[0].metadata.quality);
  }, 120_000);

  it('finds the suspect in another copy of the photo', async () => {
    await page.setInputFiles('[data-testid="query-input"]', join(work, 'cctv.jpg'));
    await page.waitForSelector('text=/\\d+ Match(es)? Found/', { timeout: 60_000 });
    const match = page.locator('[data-testid="face-match"]').first();
    expect(await match.locator('.fm-match-name').textContent()).toBe('Sample Suspect');
    const pct = Number((await match.locator('.fm-score strong').textContent())!.replace('% Match', ''));
    expect(pct).toBeGreaterThanOrEqual(72);
    await page.screenshot({ path: join(work, 'match.png'), fullPage: true });
  }, 120_000);

  it('finds no match among other people', async () => {
    await querySection().locator('button:has-text("Clear Image")').click();
    await page.setInputFiles('[data-testid="query-input"]', join(work, 'others.jpg'));
    await querySection().locator('[role="alert"]:has-text("কোন Match পাওয়া যায়নি")').waitFor({ timeout: 60_000 });
    expect(await page.locator('[data-testid="face-match"]').count()).toBe(0);
  }, 120_000);

  it('ran on the WASM backend with models from /models only', () => {
    expect(requested.some((p) => /\/assets\/tfjs-backend-wasm(-simd)?-[\w-]+\.wasm$/.test(p))).toBe(true);
    expect(requested).toContain('/models/face_recognition_model-weights_manifest.json');
    // Other parts of the frame may call their own services; no model request went out.
    expect(offMachine.filter((u) => /face-api|model/i.test(u))).toEqual([]);
  });

  it('keeps the profile after a reload', async () => {
    await page.reload();
    await page.click('button[aria-label="User Menu"]');
    await page.click('[role="menu"] >> text="Face Matching"');
    await page.waitForSelector('h3:has-text("Face Database (1)")');
    expect(s.pageErrors).toEqual([]);
  });
});

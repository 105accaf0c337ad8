// Files handed to an upload zone as the file manager would drop them, in
// headless Chromium (a Playwright page) or in the desktop window (a WebDriver
// session). The bytes travel as base64 and become File objects in the page.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import type { DesktopSession } from './desktop';

export const TOP = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
export const SAMPLES = join(TOP, 'samples');
export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const TYPES: Record<string, string> = {
  '.xlsx': XLSX_TYPE,
  '.xls': 'application/vnd.ms-excel',
  '.csv': 'text/csv',
  '.txt': 'text/plain',
  '.zip': 'application/zip',
  '.json': 'application/json',
};

/** The whole sample case, panel by panel, as paths under samples/. */
export const SAMPLE_CASE: Array<[panel: string, files: string[]]> = [
  ['cdr', ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx']],
  ['ipdr', ['ipdr/IPDR_01711223344.xlsx']],
  ['lac', ['lac/LAC_1200_14845_2026-03-07.xlsx']],
  ['sms', ['sms/SMS_01711223344.xlsx']],
  ['voip', ['voip/VoIP_09638112233.xlsx']],
  ['nagad', ['mobile_money/Nagad_Statement_01711223344.xlsx']],
  ['bkash', ['mobile_money/bKash_Statement_01713667788.xlsx', 'mobile_money/bKash_Statement_01819556677.xlsx']],
  ['whatsapp', ['whatsapp/WhatsApp Chat with Karim.txt']],
];

export interface DropFile {
  name: string;
  base64: string;
  type: string;
}

/** Writes the sample case under samples/ when a fresh tree has none yet. */
export function ensureSamples(): void {
  if (!existsSync(join(SAMPLES, 'README.md'))) execFileSync(join(TOP, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}

export function typeOf(name: string): string {
  return TYPES[extname(name).toLowerCase()] ?? 'application/octet-stream';
}

/** A file from bytes made by the test. */
export function fileOf(name: string, bytes: Uint8Array | string, type = typeOf(name)): DropFile {
  const base64 = typeof bytes === 'string' ? bytes : Buffer.from(bytes).toString('base64');
  return { name, base64, type };
}

/** A file of the sample case, by its path below samples/. */
export function sampleFile(rel: string, type?: string): DropFile {
  const name = rel.split('/').pop()!;
  return fileOf(name, readFileSync(join(SAMPLES, rel)), type ?? typeOf(name));
}

export function zoneOf(panel: string): string {
  return `[data-upload-panel="${panel}"] .upload-dropzone`;
}

/** Drops the files on the element `selector` of a Chromium page. */
export async function dropOnPage(page: Page, selector: string, files: DropFile[]): Promise<void> {
  await page.waitForSelector(selector, { state: 'attached', timeout: 30_000 });
  const transfer = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    return dt;
  }, files);
  await page.dispatchEvent(selector, 'dragenter', { dataTransfer: transfer });
  await page.dispatchEvent(selector, 'drop', { dataTransfer: transfer });
}

/** Drops the files on the element `selector` of the desktop window, once it is there. */
export async function dropInWindow(app: DesktopSession, selector: string, files: DropFile[]): Promise<void> {
  // Upload panels mount lazily after their sidebar section opens.
  await app.waitFor(`document.querySelector(${JSON.stringify(selector)})`, 30_000);
  await app.exec(
    `const dt = new DataTransfer();
     for (const f of arguments[0]) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
     const zone = document.querySelector(arguments[1]);
     if (!zone) throw new Error('no drop zone ' + arguments[1]);
     for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));`,
    [files, selector],
  );
}

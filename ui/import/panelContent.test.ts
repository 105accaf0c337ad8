// Every panel against every file of the sample case: a file is taken only by
// its own panel; every other panel refuses it with the panel that fits, and
// adds nothing to its store.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { CDR_SOURCE } from './CdrUploadPanel';
import { IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE } from './SheetUploadPanel';
import { BKASH_SOURCE, NAGAD_SOURCE, ROKET_SOURCE, VOIP_SOURCE } from './OtherSourceUploadPanels';
import { readWhatsAppDrop } from './otherSourceUploads';
import type { UploadSource } from './uploadSource';
import { wrongPanelText, type SourceKind } from './sheetKinds';
import { DAMAGED_WORKBOOK_TEXT } from '../records/readerErrors';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples');

beforeAll(() => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}, 60_000);

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

const sample = (rel: string) => new File([readFileSync(join(samples, rel))], rel.split('/').pop()!);

interface Outcome {
  added: number;
  /** The line the panel shows for the file. */
  text: string;
}

type Panel = Exclude<SourceKind, never>;
type Add = (f: UploadedDataFile<ImportedRow>) => void;

// Every spreadsheet panel's source, in one shape: what the panel runs for each file.
const SOURCES: Record<Exclude<Panel, 'whatsapp'>, UploadSource<ImportedRow>> = {
  cdr: CDR_SOURCE, ipdr: IPDR_SOURCE, lac: LAC_SOURCE, sms: SMS_SOURCE,
  voip: VOIP_SOURCE, nagad: NAGAD_SOURCE, bkash: BKASH_SOURCE, roket: ROKET_SOURCE,
} as unknown as Record<Exclude<Panel, 'whatsapp'>, UploadSource<ImportedRow>>;

// One file through a panel's steps, as the panel runs them.
async function drop(panel: Panel, file: File): Promise<Outcome> {
  const added: UploadedDataFile<ImportedRow>[] = [];
  const add: Add = (f) => added.push(f);
  try {
    if (panel === 'whatsapp') {
      const { files, refused } = await readWhatsAppDrop([file]);
      return { added: files.length, text: refused[0]?.replace(`${file.name}: `, '') ?? `${files[0].messages.length} messages` };
    }
    const outcome = await SOURCES[panel].importFile(file, 'S', () => {}, add);
    expect(outcome.added).toBe(added.length > 0);
    return { added: added.length, text: outcome.message };
  } catch (err) {
    return { added: added.length, text: (err as Error).message };
  }
}

const SAMPLES: Array<[string, SourceKind]> = [
  ['cdr/GP_CDR_01711223344.xlsx', 'cdr'],
  ['cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr'],
  ['cdr/Robi_CDR_01819556677.xlsx', 'cdr'],
  ['ipdr/IPDR_01711223344.xlsx', 'ipdr'],
  ['lac/LAC_1200_14845_2026-03-07.xlsx', 'lac'],
  ['sms/SMS_01711223344.xlsx', 'sms'],
  ['voip/VoIP_09638112233.xlsx', 'voip'],
  ['mobile_money/Nagad_Statement_01711223344.xlsx', 'nagad'],
  ['mobile_money/bKash_Statement_01713667788.xlsx', 'bkash'],
  ['mobile_money/bKash_Statement_01819556677.xlsx', 'bkash'],
  ['whatsapp/WhatsApp Chat with Karim.txt', 'whatsapp'],
];
const PANELS: Panel[] = ['cdr', 'ipdr', 'lac', 'sms', 'voip', 'nagad', 'bkash', 'roket', 'whatsapp'];

describe('sample files on every panel', () => {
  it.each(SAMPLES)('%s is taken by its own panel only', async (rel, kind) => {
    const results: Record<string, Outcome> = {};
    for (const panel of PANELS) results[panel] = await drop(panel, sample(rel));
    const expected = Object.fromEntries(
      PANELS.map((panel) => [panel, panel === kind ? { added: 1, text: expect.not.stringMatching(/looks like|Invalid/) } : { added: 0, text: wrongPanelText(kind) }]),
    );
    expect(results).toEqual(expected);
  }, 60_000);

  it('a damaged workbook is refused on every panel with a text that says so', async () => {
    for (const panel of PANELS) {
      const out = await drop(panel, sample('bad/broken_CDR.xlsx'));
      expect(out.added).toBe(0);
      expect(out.text).toMatch(new RegExp(`^(${DAMAGED_WORKBOOK_TEXT.replace(/[.()]/g, '\\$&')}|The file is not a complete \\.xlsx workbook)`));
    }
  }, 60_000);

  it.each(Object.entries(SOURCES))('the %s panel refuses a file over its size limit and adds nothing', async (_panel, source) => {
    const big = new File([new Uint8Array(1)], `big${source.extensions[0]}`);
    Object.defineProperty(big, 'size', { value: (source.sizeLimitMB + 1) * 1024 * 1024 });
    const add = vi.fn();
    await expect(source.importFile(big, 'S', () => {}, add)).rejects.toThrow(`File size exceeds ${source.sizeLimitMB}MB limit`);
    expect(add).not.toHaveBeenCalled();
  });
});

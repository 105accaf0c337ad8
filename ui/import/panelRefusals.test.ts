// Every panel refuses what it cannot read with a message an investigator
// can act on, and hands nothing to its store: damaged workbooks, binary data
// under a text name, empty files and text without a single record.
import { describe, expect, it, vi } from 'vitest';
import { importCdrUpload } from './CdrUploadPanel';
import { BKASH_UPLOAD, importRoketUpload, importSourceUpload, NAGAD_UPLOAD, readTowerLists, readWhatsAppDrop, VOIP_UPLOAD } from './otherSourceUploads';
import { importSheetUpload, IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE } from './SheetUploadPanel';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

type Import = (file: File, add: (f: unknown) => void) => Promise<unknown>;
const noop = () => {};
const panels: [string, readonly string[], Import][] = [
  ['CDR', ['.xlsx', '.csv'], (f, add) => importCdrUpload(f, 'Case File 1', noop, add as never)],
  ['IPDR', ['.xlsx'], (f, add) => importSheetUpload(f, 'IPDR Source 1', IPDR_SOURCE as never, noop, add as never)],
  ['LAC/cell', ['.xlsx'], (f, add) => importSheetUpload(f, 'LAC Source 1', LAC_SOURCE as never, noop, add as never)],
  ['SMS', ['.xlsx', '.csv'], (f, add) => importSheetUpload(f, 'SMS Data 1', SMS_SOURCE as never, noop, add as never)],
  ['VoIP', ['.xlsx'], (f, add) => importSourceUpload(f, 'VoIP Source 1', VOIP_UPLOAD, noop, add as never)],
  ['Nagad', ['.xlsx', '.csv'], (f, add) => importSourceUpload(f, 'Nagad Statement 1', NAGAD_UPLOAD, noop, add as never)],
  ['bKash', ['.xlsx', '.csv'], (f, add) => importSourceUpload(f, 'bKash Statement 1', BKASH_UPLOAD, noop, add as never)],
  ['Roket', ['.xlsx', '.csv'], (f, add) => importRoketUpload(f, 'Roket Statement 1', noop, add as never)],
  ['tower list', ['.xlsx', '.csv'], async (f, add) => add(await readTowerLists([f]))],
  ['WhatsApp', ['.xlsx', '.txt'], async (f, add) => {
    const { files, refused } = await readWhatsAppDrop([f]);
    if (files.length > 0) add(files);
    if (refused.length > 0) throw new Error(refused.join('\n'));
  }],
];

const damagedWorkbook = new Uint8Array([0x50, 0x4b, 3, 4, 20, 0, 0, 0, 8, 0, ...new Array(40).fill(0x5a)]);
const binary = new Uint8Array([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3e, 0]);
const inputs: [string, string, Uint8Array | string][] = [
  ['a damaged workbook', '.xlsx', damagedWorkbook],
  ['binary data under a text name', '.csv', binary],
  ['binary data under a text name', '.txt', binary],
  ['text without a record', '.csv', 'hello,world\nno,records\n'],
  ['text without a record', '.txt', 'hello world\n'],
  ['an empty file', '.xlsx', ''],
  ['an empty file', '.csv', ''],
];

const cases = panels.flatMap(([panel, exts, run]) =>
  inputs
    // The Roket panel reads no rows: it registers any readable statement without records.
    .filter(([what, ext]) => exts.includes(ext) && !(panel === 'Roket' && what === 'text without a record'))
    .map(([what, ext, bytes]) => [panel, `${what} (${ext})`, ext, bytes, run] as const),
);

describe('what a panel cannot read', () => {
  it.each(cases)('%s refuses %s and adds nothing', async (_panel, _what, ext, bytes, run) => {
    const add = vi.fn();
    let message = '';
    try {
      const outcome = (await run(new File([bytes as BlobPart], `evidence${ext}`), add)) as { status?: string; message?: string } | undefined;
      if (outcome && outcome.status !== 'success') message = outcome.message ?? '';
    } catch (err) {
      message = (err as Error).message;
    }
    expect(add).not.toHaveBeenCalled();
    // A sentence, not a stack trace or an empty line.
    expect(message).toMatch(/^(evidence\.\w+: )?[A-Z"].{15,}/s);
    expect(message).not.toMatch(/undefined|\[object|TypeError|at .*\.ts/);
  });
});

// A LAC/cell dump dropped on the panel, read with its rows mapped on the
// reader's worker: a file refused on its opening or broken after records were
// made adds nothing to the store; a sound one adds one file.
import { describe, expect, it, vi } from 'vitest';
import { importLacUpload } from './lacUpload';
import { dumpWorkbook } from '../location/testing/lacDumpWorkbooks';
import { makeWorkbook, workbookBytes } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

describe('the LAC panel drop', () => {
  it('adds nothing for a file refused on its opening or broken midway', async () => {
    const added: unknown[] = [];
    const drop = (bytes: ArrayBuffer | Uint8Array, name: string) =>
      importLacUpload(new File([bytes as BlobPart], name), 'LAC 1', () => {}, (f) => added.push(f));
    const cdr = workbookBytes(makeWorkbook([
      ['Call Type', 'A Party', 'B Party', 'Start Time', 'Duration', 'IMEI', 'IMSI', 'Cell ID', 'LAC'],
      ...Array.from({ length: 400 }, (_, i) => ['MOC', '8801711000111', `88018${i}`, '2026-03-07 10:00:00', 30, '35', '47', '1', '2']),
    ]));
    await expect(drop(cdr, 'cdr.xlsx')).rejects.toThrow(/CDR/);
    const whole = new Uint8Array(dumpWorkbook(7, 9000).bytes);
    // Bytes damaged after the opening: the sheet's later part does not unpack.
    const broken = whole.slice();
    for (let i = Math.floor(broken.length * 0.6); i < Math.floor(broken.length * 0.6) + 64; i++) broken[i] ^= 0x5a;
    await expect(drop(broken, 'broken.xlsx')).rejects.toThrow();
    expect(added).toEqual([]);
    await expect(drop(whole, 'whole.xlsx')).resolves.toMatchObject({ added: true });
    expect(added).toHaveLength(1);
  });
});

import { describe, expect, it } from 'vitest';
import { utils, write } from '@e965/xlsx';
import { parseExcelFile } from './readSpreadsheet';
import {
  DAMAGED_WORKBOOK_TEXT, isPasswordProtectedWorkbook, NOT_A_SPREADSHEET_TEXT, PASSWORD_PROTECTED_TEXT, readerFailureText,
} from './readerErrors';

describe('reader failure texts', () => {
  it.each([
    ['Unsupported ZIP encryption', DAMAGED_WORKBOOK_TEXT],
    ['Corrupted zip : can\'t find end of central directory', DAMAGED_WORKBOOK_TEXT],
    ['End of data reached (data length = 12, asked index = 40)', DAMAGED_WORKBOOK_TEXT],
    ['File is password-protected', PASSWORD_PROTECTED_TEXT],
    ['Unsupported file 42', NOT_A_SPREADSHEET_TEXT],
    // The WebAssembly reader's own texts are already written for the panel.
    ['The file is not a complete .xlsx workbook: the directory is missing.', 'The file is not a complete .xlsx workbook: the directory is missing.'],
    ['Invalid buffer received', 'Invalid buffer received'],
  ])('%s', (raw, shown) => {
    expect(readerFailureText(raw)).toBe(shown);
  });

  it('a damaged archive read from a file rejects with the clear text, not the reader\'s own', async () => {
    const good = new Uint8Array(write((() => {
      const wb = utils.book_new();
      utils.book_append_sheet(wb, utils.aoa_to_sheet([['a'], [1]]), 'S');
      return wb;
    })(), { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
    // Local header flags set the way a cut-short copy leaves them.
    const broken = good.slice(0, 200);
    broken.fill(7, 4, 200);
    await expect(parseExcelFile(new File([broken], 'b.xlsx'))).rejects.toThrow(/^The (workbook is damaged|file is not a complete)/);
  });

  it('recognises a compound file with an encrypted package as a locked workbook', () => {
    const ole = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
    const name = Array.from('EncryptedPackage').flatMap((c) => [c.charCodeAt(0), 0]);
    const locked = new Uint8Array([...ole, ...new Array(500).fill(0), ...name, 0, 0]);
    expect(isPasswordProtectedWorkbook(locked)).toBe(true);
    expect(isPasswordProtectedWorkbook(new Uint8Array([...ole, ...new Array(600).fill(0)]))).toBe(false);
    expect(isPasswordProtectedWorkbook(new Uint8Array([0x50, 0x4b, 3, 4, ...name]))).toBe(false);
  });
});

// A macro-enabled workbook (.xlsm) is an .xlsx archive with macros besides:
// every panel takes it as it takes an .xlsx, and reads its sheet (the macros
// are never run).
import { describe, expect, it, vi } from 'vitest';
import { CDR_SOURCE, importCdrUpload } from './CdrUploadPanel';
import { IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE } from './SheetUploadPanel';
import { BKASH_SOURCE, NAGAD_SOURCE, ROKET_SOURCE, VOIP_SOURCE } from './OtherSourceUploadPanels';
import { TOWER_LIST_EXTENSIONS, WHATSAPP_EXTENSIONS } from './otherSourceUploads';
import { checkDroppedFile } from './dropChecks';
import { SPREADSHEET_ACCEPT } from './UploadPanel';
import { sheetBytes } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const SOURCES = { CDR_SOURCE, IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE, VOIP_SOURCE, NAGAD_SOURCE, BKASH_SOURCE, ROKET_SOURCE };

describe('macro-enabled workbooks', () => {
  it.each(Object.entries(SOURCES))('%s admits .xlsm by its checks and its drop zone', async (_name, source) => {
    expect(source.extensions).toContain('.xlsm');
    expect(Object.values(source.accept).flat()).toContain('.xlsm');
    await expect(checkDroppedFile(new File([sheetBytes([['a'], ['b']])], 'book.xlsm'), source.sizeLimitMB, source.extensions)).resolves.toBeUndefined();
  });

  it('the tower list and chat zones admit it too, and the drop zones know its type', () => {
    expect(TOWER_LIST_EXTENSIONS).toContain('.xlsm');
    expect(WHATSAPP_EXTENSIONS).toContain('.xlsm');
    expect(SPREADSHEET_ACCEPT['application/vnd.ms-excel.sheet.macroEnabled.12']).toEqual(['.xlsm']);
  });

  it('a legacy workbook named .xlsm is refused by its content', async () => {
    await expect(checkDroppedFile(new File([sheetBytes([['a']], 'xls')], 'book.xlsm'), 100, CDR_SOURCE.extensions))
      .rejects.toThrow('File content does not match .xlsm format (expected ZIP).');
  });

  it('the CDR panel reads an .xlsm like an .xlsx', async () => {
    const rows = [['Start Time', 'A Party', 'B Party', 'Duration', 'Call Type'], ['05/01/2025 10:00:00', '01711000111', '01812345000', 65, 'MOC']];
    const add = vi.fn();
    await importCdrUpload(new File([sheetBytes(rows)], 'calls.xlsm'), 'Case File 1', () => {}, add);
    expect(add).toHaveBeenCalledTimes(1);
    expect(add.mock.calls[0][0].records[0]).toMatchObject({ APARTY: '01711000111', BPARTY: '01812345000', fileName: 'calls.xlsm' });
  });
});

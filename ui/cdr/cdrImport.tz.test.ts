import { describe, expect, it } from 'vitest';
import { parseDate } from '../base/dateUtils';
import { importCdrFile } from './cdrImport';
import { parseExcelFromBuffer } from '../records/readSpreadsheet';
import { sheetBytes } from '../records/testing/workbooks';

describe('CDR import of date cells', () => {
  it.each(['xlsx', 'xls'] as const)('writes a date cell as the wall-clock time of the sheet (%s)', async (type) => {
    const bytes = sheetBytes(
      [
        ['Start Time', 'A Party', 'B Party', 'Call Type'],
        [new Date(2024, 0, 31, 23, 59, 58), '01712345678', '01812345678', 'MOC'],
      ],
      type,
    );
    const file = await importCdrFile({ name: `x.${type}` }, parseExcelFromBuffer(bytes), 'C');
    expect(file.records).toHaveLength(1);
    expect(file.records[0].START_DTTIME).toBe('2024-01-31 23:59:58');
    expect(parseDate(file.records[0].START_DTTIME)?.getTime()).toBe(new Date(2024, 0, 31, 23, 59, 58).getTime());
  });
});

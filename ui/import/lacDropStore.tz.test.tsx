// @vitest-environment jsdom
// The LAC store after drops on its panel: a dump it takes is kept as columns
// and read as the whole-sheet import's records; a broken workbook or a sheet
// without a place leaves every list of the store as it was.
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { LACProvider, parseLacRows, useLACContext } from '../location';
import { workbookFile } from '../records/testing/workbooks';
import { readSheetRowsKeepingBlanks } from '../records/readSpreadsheet';
import { LAC_SOURCE } from './SheetUploadPanel';

function dumpRows(n: number): unknown[][] {
  const rows: unknown[][] = [['Date Time', 'MSISDN', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'Address']];
  for (let i = 0; i < n; i++) {
    rows.push([`2026-03-07 ${10 + (i % 12)}:${String(i % 60).padStart(2, '0')}:00`, `88017${String(i % 90).padStart(8, '0')}`,
      ['MOC', 'MTC', 'SMSMO'][i % 3], i % 7 === 0 ? '' : i % 600, '1201', String(10001 + (i % 4)), i % 3 === 0 ? 'Road 5' : '']);
  }
  return rows;
}

const wrapper = ({ children }: { children: ReactNode }) => <LACProvider towerLoader={async () => []}>{children}</LACProvider>;

describe('the LAC store fed by its panel', () => {
  it('keeps every list as it was when a broken workbook or a sheet without a place is dropped', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { result } = renderHook(() => useLACContext(), { wrapper });
    const file = workbookFile(dumpRows(700), 'dump.xlsx');
    await act(async () => {
      const outcome = await LAC_SOURCE.importFile(file, 'LAC Source 1', () => {}, result.current.addLACFile);
      expect(outcome.added).toBe(true);
    });
    await waitFor(() => expect(result.current.lacListProgress).toBeNull());
    const want = await parseLacRows(await readSheetRowsKeepingBlanks(file), file, 'x');
    const strip = (r: object) => ({ ...r, id: '', sourceFileId: '' });
    expect(result.current.allLACRecords.map(strip)).toStrictEqual(want.records.map(strip));
    const before = {
      files: result.current.uploadedLACFiles, every: result.current.allLACRecords, list: result.current.filteredLACRecords,
      json: JSON.stringify(result.current.filteredLACRecords), usage: result.current.getUniqueLACValues('USAGE_TYPE'),
    };
    const broken = new File([new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8])], 'broken.xlsx');
    const placeless = workbookFile([['Date Time', 'MSISDN', 'LAC', 'Cell ID'], ['2026-03-07 10:00:00', '8801700000001', '', '']], 'none.xlsx');
    await act(async () => {
      await expect(LAC_SOURCE.importFile(broken, 'LAC Source 2', () => {}, result.current.addLACFile)).rejects.toBeTruthy();
      expect((await LAC_SOURCE.importFile(placeless, 'LAC Source 2', () => {}, result.current.addLACFile)).added).toBe(false);
    });
    expect(result.current.uploadedLACFiles).toBe(before.files);
    expect(result.current.allLACRecords).toBe(before.every);
    expect(result.current.filteredLACRecords).toBe(before.list);
    expect(JSON.stringify(result.current.filteredLACRecords)).toBe(before.json);
    expect(result.current.getUniqueLACValues('USAGE_TYPE')).toEqual(before.usage);
  });
});

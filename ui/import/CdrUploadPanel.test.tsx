// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within, configure } from '@testing-library/react';
import * as XLSX from '@e965/xlsx';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LACProvider } from '../location';
import { CDRProvider, useCDRContext } from '../cdr';
import { CdrUploadPanel } from './CdrUploadPanel';
import { xlsxFromParts } from '../records/testing/xlsxParts';

// Every file is read on the worker path now (in-process here): give the reads time on a busy machine.
configure({ asyncUtilTimeout: 10_000 });

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

function workbookFile(name: string, rows: unknown[][]): File {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Sheet1');
  const bytes = XLSX.write(wb, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer;
  return new File([bytes], name, { type: XLSX_TYPE });
}

const HEADER = ['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address'];
const row = (minute: number) => [`2026/03/05 10:${String(minute).padStart(2, '0')}:00`, 'Robi', '8801819556677', '8801711223344', '60', 'MOC', '2G', '470', '02', '5301', '10001', '359876543210981', '470029988776655', ''];

let store: ReturnType<typeof useCDRContext> | null = null;
function StoreProbe() {
  store = useCDRContext();
  return null;
}

function renderPanel() {
  const onUploadSuccess = vi.fn();
  render(
    <LACProvider towerLoader={async () => []}>
      <CDRProvider>
        <StoreProbe />
        <CdrUploadPanel onUploadSuccess={onUploadSuccess} />
      </CDRProvider>
    </LACProvider>,
  );
  const drop = async (files: File[]) => {
    await act(async () => {
      fireEvent.change(screen.getByTestId('upload-input'), { target: { files } });
    });
  };
  return { onUploadSuccess, drop };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  store = null;
});

describe('CdrUploadPanel', () => {
  it('imports a drop, reports each file on its own line and keeps the good files when one fails', async () => {
    const { onUploadSuccess, drop } = renderPanel();
    const good = workbookFile('Robi_CDR.xlsx', [HEADER, row(1), row(2), row(3)]);
    const headerOnly = workbookFile('titles_only.xlsx', [HEADER]);
    const broken = new File([new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 1, 2, 3, 4])], 'legacy.xlsx', { type: XLSX_TYPE });
    await drop([good, headerOnly, broken]);

    await waitFor(() => expect(screen.getByText('3 records added.')).toBeTruthy());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('legacy.xlsx: File content does not match .xlsx format (expected ZIP).'));
    expect(screen.getByText('Valid file, 0 CDR records extracted.')).toBeTruthy();
    expect(onUploadSuccess).toHaveBeenCalledWith('data', 'data');
    expect(store!.isLoading).toBe(false);

    // Both parsed files are in the store (also the one without records), in completion
    // order but named in drop order; the broken one is not.
    expect(store!.uploadedFiles.map((f) => [f.name, f.sourceName, f.records.length]).sort()).toEqual([
      ['Robi_CDR.xlsx', 'Case File 1', 3],
      ['titles_only.xlsx', 'Case File 2', 0],
    ]);
    expect(screen.getByText('Uploaded Files: (2)')).toBeTruthy();
    expect(screen.getByText('Original: Robi_CDR.xlsx')).toBeTruthy();
    expect(screen.getByText('Records: 3')).toBeTruthy();

    // The next drop continues the numbering after the failed file's number was taken.
    await drop([workbookFile('second.xlsx', [HEADER, row(9)])]);
    await waitFor(() => expect(store!.uploadedFiles).toHaveLength(3));
    expect(store!.uploadedFiles[2].sourceName).toBe('Case File 3');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('renames with Enter or Save, keeps the old name for blanks and Escape, and removes exactly one file', async () => {
    const { drop } = renderPanel();
    await drop([workbookFile('a.xlsx', [HEADER, row(1)]), workbookFile('b.xlsx', [HEADER, row(2), row(3)])]);
    await waitFor(() => expect(store!.uploadedFiles).toHaveLength(2));

    fireEvent.click(screen.getByText('Case File 1'));
    const input = screen.getByPlaceholderText('Enter source name');
    fireEvent.change(input, { target: { value: '  Karim (Robi)  ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByText('Karim (Robi)')).toBeTruthy();

    fireEvent.click(screen.getAllByTitle('Edit source name')[0]);
    fireEvent.change(screen.getByPlaceholderText('Enter source name'), { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Save'));
    expect(store!.uploadedFiles[0].sourceName).toBe('Karim (Robi)');

    fireEvent.click(screen.getAllByTitle('Edit source name')[1]);
    fireEvent.change(screen.getByPlaceholderText('Enter source name'), { target: { value: 'ignored' } });
    fireEvent.keyDown(screen.getByPlaceholderText('Enter source name'), { key: 'Escape' });
    expect(store!.uploadedFiles[1].sourceName).toBe('Case File 2');

    const second = screen.getByText('Original: b.xlsx').closest('li')!;
    fireEvent.click(within(second as HTMLElement).getByTitle('Remove file'));
    expect(store!.uploadedFiles.map((f) => f.name)).toEqual(['a.xlsx']);
    expect(store!.allRecords).toHaveLength(1);
  });

  it('refuses hostile workbooks with their own message and keeps the file loaded before', async () => {
    const { drop } = renderPanel();
    await drop([workbookFile('Robi_CDR.xlsx', [HEADER, row(1), row(2)])]);
    await waitFor(() => expect(store!.uploadedFiles).toHaveLength(1));

    const good = new Uint8Array(await workbookFile('x.xlsx', [HEADER, row(1)]).arrayBuffer());
    const truncated = new File([good.slice(0, 120)], 'cut.xlsx', { type: XLSX_TYPE });
    const bomb = new File(
      [xlsxFromParts('', { extra: [{ name: 'xl/worksheets/sheet1.xml', data: new Uint8Array(64 << 20).fill(0x20), declaredSize: 100 }] })],
      'bomb.xlsx',
      { type: XLSX_TYPE },
    );
    const wide = new File([xlsxFromParts('<row r="1"><c r="XFE1"><v>1</v></c></row>')], 'wide.xlsx', { type: XLSX_TYPE });
    await drop([truncated, bomb, wide]);

    await waitFor(() => expect(screen.getAllByRole('alert').map((a) => a.textContent).join('\n')).toMatch(/wide\.xlsx/), { timeout: 20_000 });
    const alerts = screen.getAllByRole('alert').map((a) => a.textContent).join('\n');
    expect(alerts).toMatch(/cut\.xlsx: The file is not a complete \.xlsx workbook/);
    expect(alerts).toMatch(/bomb\.xlsx: The workbook is damaged: its part xl\/worksheets\/sheet1\.xml unpacks to more than the archive declares/);
    expect(alerts).toMatch(/wide\.xlsx: The workbook is refused: row 1 has a cell beyond column 16,384/);
    expect(store!.uploadedFiles.map((f) => [f.name, f.records.length])).toEqual([['Robi_CDR.xlsx', 2]]);
  }, 30_000);

  it('leaves a .csv out of the drop', async () => {
    const { drop } = renderPanel();
    await drop([new File(['a,b\n1,2\n'], 'calls.csv', { type: 'text/csv' })]);
    expect(screen.queryByText('Processing:')).toBeNull();
    expect(store!.uploadedFiles).toEqual([]);
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within, configure } from '@testing-library/react';
import * as XLSX from '@e965/xlsx';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LACProvider } from '../location';
import { CDRProvider, useCDRContext } from '../cdr';
import { TOAST_EVENT, type ToastEventDetail } from '../base/dispatchToast';
import { CdrUploadPanel, NO_CDR_RECORDS_TEXT } from './CdrUploadPanel';
import { repeatedPart, xlsxFromParts } from '../records/testing/xlsxParts';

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
  it('imports a drop, reports each file on its own line, adds nothing for a file without records and keeps the good files when one fails', async () => {
    const { onUploadSuccess, drop } = renderPanel();
    const good = workbookFile('Robi_CDR.xlsx', [HEADER, row(1), row(2), row(3)]);
    const headerOnly = workbookFile('titles_only.xlsx', [HEADER]);
    const broken = new File([new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 1, 2, 3, 4])], 'legacy.xlsx', { type: XLSX_TYPE });
    await drop([good, headerOnly, broken]);

    await waitFor(() => expect(screen.getByText('3 records added.')).toBeTruthy());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('legacy.xlsx: File content does not match .xlsx format (expected ZIP).'));
    expect(screen.getByText(NO_CDR_RECORDS_TEXT)).toBeTruthy();
    expect(onUploadSuccess).toHaveBeenCalledWith('data', 'data');
    expect(store!.isLoading).toBe(false);

    // Only the file with records is in the store; the one without records and the broken one are not.
    expect(store!.uploadedFiles.map((f) => [f.name, f.sourceName, f.records.length])).toEqual([['Robi_CDR.xlsx', 'Robi_CDR', 3]]);
    expect(screen.getByText('Uploaded Files: (1)')).toBeTruthy();
    expect(screen.getByText('Original: Robi_CDR.xlsx')).toBeTruthy();
    expect(screen.getByText('Records: 3')).toBeTruthy();

    // Each file is named after its own file name.
    await drop([workbookFile('second.xlsx', [HEADER, row(9)])]);
    await waitFor(() => expect(store!.uploadedFiles).toHaveLength(2));
    expect(store!.uploadedFiles[1].sourceName).toBe('second');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps the loaded files after a failed drop and reports the failure in the panel and as a toast', async () => {
    const toasts: ToastEventDetail[] = [];
    const onToast = (e: Event) => toasts.push((e as CustomEvent<ToastEventDetail>).detail);
    window.addEventListener(TOAST_EVENT, onToast);
    try {
      const { drop } = renderPanel();
      await drop([workbookFile('Robi_CDR.xlsx', [HEADER, row(1), row(2)])]);
      await waitFor(() => expect(store!.uploadedFiles).toHaveLength(1));

      const lac = workbookFile('LAC_dump.xlsx', [
        ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address'],
        ...[1, 2, 3].map((i) => ['2026-03-07 20:30:12', `880179304365${i}`, '8801715000202', 'MOC', 20, '1200', '14845', '357271142169833', '']),
      ]);
      await drop([workbookFile('empty.xlsx', []), lac]);
      await waitFor(() => expect(toasts).toHaveLength(1));
      expect(toasts[0]).toMatchObject({ type: 'error' });
      expect(toasts[0].message).toMatch(/^2 files not imported:\n/);
      expect(screen.getByText('This looks like a LAC/cell dump; drop it on the LAC/Cell panel.')).toBeTruthy();
      expect(store!.error).toBe('LAC_dump.xlsx: This looks like a LAC/cell dump; drop it on the LAC/Cell panel.');
      expect(store!.uploadedFiles.map((f) => f.name)).toEqual(['Robi_CDR.xlsx']);
    } finally {
      window.removeEventListener(TOAST_EVENT, onToast);
    }
  });

  it('renames with Enter or Save, keeps the old name for blanks and Escape, and removes exactly one file', async () => {
    const { drop } = renderPanel();
    await drop([workbookFile('a.xlsx', [HEADER, row(1)]), workbookFile('b.xlsx', [HEADER, row(2), row(3)])]);
    await waitFor(() => expect(store!.uploadedFiles).toHaveLength(2));

    fireEvent.click(screen.getByText('a'));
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
    expect(store!.uploadedFiles[1].sourceName).toBe('b');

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
    const sheetPart = (part: Parameters<typeof xlsxFromParts>[1]) => xlsxFromParts('', part);
    const hostile: [string, BlobPart, RegExp][] = [
      ['cut.xlsx', good.slice(0, 120), /The file is not a complete \.xlsx workbook/],
      ['bomb.xlsx', sheetPart({ extra: [{ name: 'xl/worksheets/sheet1.xml', data: new Uint8Array(64 << 20).fill(0x20), declaredSize: 100 }] }),
        /The workbook is damaged: its part xl\/worksheets\/sheet1\.xml unpacks to more than the archive declares/],
      ['wide.xlsx', xlsxFromParts('<row r="1"><c r="XFE1"><v>1</v></c></row>'), /The workbook is refused: row 1 has a cell beyond column 16,384/],
      ['endless.xlsx', sheetPart({ extra: [repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r="1">', '<c r="A"/>', 100_000_000, '</row></sheetData></worksheet>')] }),
        /The workbook is refused: row 1 holds more than 16,384 cells/],
      ['zip64.xlsx', sheetPart({ extra: [repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', 360_000_000, '</sheetData></worksheet>', true)] }),
        /The workbook is refused: it unpacks to more than 1,536 MB/],
      ['outside.xlsx', sheetPart({ sheet: '<worksheet><sheetData><c><v>1</v></c></row></sheetData></worksheet>' }), /The workbook is damaged: its first sheet has a cell outside any row/],
    ];
    await drop(hostile.map(([name, bytes]) => new File([bytes], name, { type: XLSX_TYPE })));

    const alertText = () => screen.queryAllByRole('alert').map((a) => a.textContent).join('\n');
    // Six hostile reads on a busy 2-core machine take a while; a reader that hangs still fails here.
    await waitFor(() => expect(hostile.every(([name]) => alertText().includes(`${name}:`))).toBe(true), { timeout: 60_000 });
    for (const [name, , message] of hostile) expect(alertText()).toMatch(new RegExp(`${name.replace('.', '\\.')}: ${message.source}`));
    expect(store!.uploadedFiles.map((f) => [f.name, f.records.length])).toEqual([['Robi_CDR.xlsx', 2]]);
  }, 90_000);

  it('answers a file of a type it does not take with a line of its own, naming the panel for a chat export', async () => {
    const { drop } = renderPanel();
    const chat = new File(['3/5/26, 1:45 PM - Rahim: Taka ready?\n3/5/26, 1:47 PM - Karim: Haan\n'], 'WhatsApp Chat.txt', { type: 'text/plain' });
    await drop([new File(['a,b\n1,2\n'], 'calls.ods', { type: 'application/vnd.oasis.opendocument.spreadsheet' }), chat]);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toMatch(/WhatsApp Chat\.txt/));
    expect(screen.getByRole('alert').textContent!.split('\n').sort()).toEqual([
      'WhatsApp Chat.txt: This looks like a WhatsApp chat export; drop it on the WhatsApp panel.',
      'calls.ods: Invalid file type. Please upload .xlsx, .xls or .csv files.',
    ]);
    expect([...document.querySelectorAll('.upload-progress-item')].map((li) => li.getAttribute('data-status'))).toEqual(['error', 'error']);
    expect(store!.uploadedFiles).toEqual([]);
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, configure } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ComponentType, ReactNode } from 'react';
import { LACProvider, towerArray, useLACContext, type TowerRecord } from '../location';
import { CDRProvider, useCDRContext } from '../cdr';
import { BkashProvider, NagadProvider, RoketProvider, useNagadContext, useRoketContext } from '../mobile_money';
import { VoIPProvider, WhatsAppProvider, useVoIPContext, useWhatsAppContext } from '../chat_voip';
import { sheetBytes } from '../records/testing/workbooks';
import { NAGAD_UPLOAD } from './otherSourceUploads';
import { NagadUploadPanel, RoketUploadPanel, TowerListDropZone, VoipUploadPanel, WhatsAppUploadPanel } from './OtherSourceUploadPanels';
import type { UploadPanelProps } from '../base/viewTypes';
import { IDBFactory } from 'fake-indexeddb';
import { indexedDbCaseKeeper, keptCopiesOf, setCaseKeeperForTests, type CaseKeeper } from '../records/caseKeeper';
import { TOAST_EVENT } from '../base/dispatchToast';

// Every file is read on the worker path now (in-process here): give the reads time on a busy machine.
configure({ asyncUtilTimeout: 10_000 });

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const book = (name: string, rows: unknown[][]) => new File([sheetBytes(rows)], name, { type: XLSX_TYPE });
const csv = (name: string, rows: unknown[][]) => new File([sheetBytes(rows, 'csv')], name, { type: 'text/csv' });

const stores: Record<string, unknown> = {};
function Probe() {
  stores.lac = useLACContext();
  stores.cdr = useCDRContext();
  stores.nagad = useNagadContext();
  stores.roket = useRoketContext();
  stores.voip = useVoIPContext();
  stores.whatsapp = useWhatsAppContext();
  return null;
}
const s = <T,>(k: string) => stores[k] as T;

const DEMO_TOWER: TowerRecord = { id: 't0', lac: '1', ci: '1', latitude: 23, longitude: 90 };

function renderPanel(Panel: ComponentType<UploadPanelProps>) {
  const onUploadSuccess = vi.fn();
  const Stack = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => [DEMO_TOWER]}>
      <CDRProvider>
        <NagadProvider><BkashProvider><RoketProvider><VoIPProvider><WhatsAppProvider>{children}</WhatsAppProvider></VoIPProvider></RoketProvider></BkashProvider></NagadProvider>
      </CDRProvider>
    </LACProvider>
  );
  render(<Stack><Probe /><Panel onUploadSuccess={onUploadSuccess} /></Stack>);
  const drop = async (files: File[]) => {
    await act(async () => {
      fireEvent.change(screen.getByTestId('upload-input'), { target: { files } });
    });
  };
  return { onUploadSuccess, drop };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const NAGAD_ROWS = [
  ['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS'],
  [1, '2026-03-05 14:02:00', 'N1', 'Send Money', '01711223344', '01819556677', 'APP', '', 'DR', '25,000', '100', 'Success'],
];

describe('statement panels', () => {
  it('adds each file with a numbered name, takes .csv, reports failures on their line and switches once', async () => {
    const { drop, onUploadSuccess } = renderPanel(NagadUploadPanel);
    const broken = new File([new Uint8Array([1, 2, 3, 4])], 'broken.xlsx', { type: XLSX_TYPE });
    await drop([book('a.xlsx', NAGAD_ROWS), csv('b.csv', NAGAD_ROWS), broken]);
    await waitFor(() => expect(screen.getAllByText('1 records added.')).toHaveLength(2));
    const nagad = s<ReturnType<typeof useNagadContext>>('nagad');
    expect(nagad.uploadedNagadFiles.map((f) => [f.name, f.sourceName]).sort()).toEqual([['a.xlsx', 'Nagad Statement 1'], ['b.csv', 'Nagad Statement 2']]);
    const file = nagad.uploadedNagadFiles[0];
    expect(file.records[0].sourceFileId).toBe(file.id);
    expect(file.records[0].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(screen.getByText('File content does not match .xlsx format (expected ZIP).')).toBeTruthy();
    expect(nagad.error).toBe('broken.xlsx: File content does not match .xlsx format (expected ZIP).');
    expect(onUploadSuccess).toHaveBeenCalledTimes(1);
    expect(onUploadSuccess).toHaveBeenCalledWith('mobileFinanceAnalysis', 'nagadDataGrid');
  });

  it('refuses a statement over 50 MB before reading it', async () => {
    const big = book('big.xlsx', NAGAD_ROWS);
    Object.defineProperty(big, 'size', { value: 60 * 1_048_576 });
    const { importSourceUpload } = await import('./otherSourceUploads');
    const add = vi.fn();
    await expect(importSourceUpload(big, 'x', NAGAD_UPLOAD, () => {}, add)).rejects.toThrow('File size exceeds 50MB limit. Please use a smaller file.');
    expect(add).not.toHaveBeenCalled();
  });

  it('registers a Roket statement without records', async () => {
    const { drop, onUploadSuccess } = renderPanel(RoketUploadPanel);
    await drop([book('roket.xlsx', [['x']])]);
    await waitFor(() => expect(screen.getByText('0 records added.')).toBeTruthy());
    const roket = s<ReturnType<typeof useRoketContext>>('roket');
    expect(roket.uploadedRoketFiles[0]).toMatchObject({ sourceName: 'Roket Statement 1', records: [], headers: ['ID', 'Date', 'Type', 'Amount'] });
    expect(onUploadSuccess).toHaveBeenCalledWith('mobileFinanceAnalysis', 'roketDataGrid');
  });
});

describe('VoIP panel', () => {
  it('imports calls into the VoIP store', async () => {
    const { drop, onUploadSuccess } = renderPanel(VoipUploadPanel);
    await drop([book('voip.xlsx', [['Date & Time', 'Phone Number', 'Direction Name'], ['2026-03-01 13:08:00', '0963', 'Incoming call from 880181 (WhatsApp)']])]);
    await waitFor(() => expect(screen.getByText('1 records added.')).toBeTruthy());
    expect(s<ReturnType<typeof useVoIPContext>>('voip').allVoIPRecords[0]).toMatchObject({ destinationPhoneNumber: '880181', direction: 'Incoming' });
    expect(onUploadSuccess).toHaveBeenCalledWith('ipNumberAnalysis', 'voipDataGrid');
  });
});

describe('tower list zone', () => {
  it('replaces the tower database with the merged lists, and leaves it alone when no row has coordinates', async () => {
    const { drop, onUploadSuccess } = renderPanel(TowerListDropZone);
    const lac = () => s<ReturnType<typeof useLACContext>>('lac');
    await waitFor(() => expect(lac().towerDatabase).toEqual([DEMO_TOWER]), { timeout: 3000 });

    await drop([csv('none.csv', [['LAC', 'CI', 'Latitude', 'Longitude'], ['9', '9', '', '']])]);
    await waitFor(() => expect(lac().error).toBe('No valid tower data extracted. Check file format and headers (LAC, CI, Latitude, Longitude).'));
    expect(lac().towerDatabase).toEqual([DEMO_TOWER]);
    expect(lac().isLoading).toBe(false);

    const header = ['LAC', 'CI', 'Latitude', 'Longitude'];
    await drop([book('a.xlsx', [header, ['100', '1', '23.8', '90.4']]), csv('b.csv', [header, ['100', '1', '0', '0'], ['100', '2', '22.3', '91.8']])]);
    await waitFor(() => expect(towerArray(lac().towerDatabase).map((t) => [t.lac, t.ci, t.latitude])).toEqual([['100', '1', 23.8], ['100', '2', 22.3]]));
    expect(lac().error).toBeNull();
    expect(onUploadSuccess).toHaveBeenCalledWith('lacAnalysis', 'towerDatabase');
  });
});

describe('tower list zone with a bad file', () => {
  it('skips the bad list with its reason and loads the others', async () => {
    const { drop, onUploadSuccess } = renderPanel(TowerListDropZone);
    const lac = () => s<ReturnType<typeof useLACContext>>('lac');
    await waitFor(() => expect(lac().towerDatabase).toEqual([DEMO_TOWER]), { timeout: 3000 });
    const header = ['LAC', 'CI', 'Latitude', 'Longitude'];
    const broken = new File(['not a workbook at all'], 'broken.xlsx', { type: XLSX_TYPE });
    await drop([broken, csv('good.csv', [header, ['200', '7', '23.7', '90.3']])]);
    await waitFor(() => expect(towerArray(lac().towerDatabase).map((t) => [t.lac, t.ci])).toEqual([['200', '7']]));
    expect(lac().error).toMatch(/^broken\.xlsx: /);
    expect(lac().isLoading).toBe(false);
    expect(onUploadSuccess).toHaveBeenCalledWith('lacAnalysis', 'towerDatabase');
  });
});

describe('WhatsApp panel', () => {
  it('names the files of a drop by position, parses .txt exports and refuses binary files named .txt', async () => {
    const { drop, onUploadSuccess } = renderPanel(WhatsAppUploadPanel);
    const chat = (name: string) => new File(['3/5/26, 1:45 PM - Rahim: Taka ready?\n3/5/26, 1:47 PM - Karim: Haan\nline two'], name, { type: 'text/plain' });
    const fake = new File([new Uint8Array([0x4d, 0x5a, 0, 0, 1])], 'fake.txt', { type: 'text/plain' });
    await drop([chat('one.txt'), fake, chat('two.TXT')]);
    const cdr = () => s<ReturnType<typeof useCDRContext>>('cdr');
    const chats = () => s<ReturnType<typeof useWhatsAppContext>>('whatsapp').whatsappFiles;
    await waitFor(() => expect(chats()).toHaveLength(2));
    expect(chats().map((f) => [f.sourceName, f.messages.length])).toEqual([['WhatsApp 1', 2], ['WhatsApp 3', 2]]);
    expect(chats()[0].messages[1].text).toBe('Haan\nline two');
    expect(cdr().error).toBe('fake.txt: File content does not look like a text chat export.');
    expect(onUploadSuccess).toHaveBeenCalledWith('whatsappAnalysis', 'whatsappDataView');
  });
});

describe('copies kept for a restore of the case', () => {
  let keeper: CaseKeeper;
  beforeEach(() => {
    keeper = indexedDbCaseKeeper(new IDBFactory());
    setCaseKeeperForTests(keeper);
  });
  afterEach(() => setCaseKeeperForTests(null));
  const rows = async () => (await keeper.list()).map((k) => [k.panel, k.name, k.sourceName, k.fileId]);

  it('keeps the chats of a drop, bound to their store files, and not a refused one', async () => {
    const { drop } = renderPanel(WhatsAppUploadPanel);
    const chat = (name: string) => new File(['31/12/25, 22:15 - Rahim: hello\n'], name, { type: 'text/plain' });
    await drop([chat('one.txt'), new File([new Uint8Array([0, 0, 1])], 'fake.txt', { type: 'text/plain' }), chat('two.txt')]);
    const chats = () => s<ReturnType<typeof useWhatsAppContext>>('whatsapp').whatsappFiles;
    await waitFor(() => expect(chats()).toHaveLength(2));
    await waitFor(async () => expect(await rows()).toEqual([
      ['whatsapp', 'one.txt', 'WhatsApp 1', chats()[0].id], ['whatsapp', 'two.txt', 'WhatsApp 3', chats()[1].id],
    ]));
    const kept = await keeper.list();
    expect(kept[0].drop).toBeTruthy();
    expect(kept[1].drop).toBe(kept[0].drop);
  });

  it('keeps only the last tower drop, tied to the tower set it made', async () => {
    const { drop } = renderPanel(TowerListDropZone);
    const lac = () => s<ReturnType<typeof useLACContext>>('lac');
    await waitFor(() => expect(lac().towerDatabase).toEqual([DEMO_TOWER]), { timeout: 3000 });
    expect(keptCopiesOf(lac().towerDatabase)).toEqual([]);
    const header = ['LAC', 'CI', 'Latitude', 'Longitude'];
    await drop([csv('first.csv', [header, ['100', '1', '23.8', '90.4']])]);
    await waitFor(async () => expect((await rows()).map((r) => r[1])).toEqual(['first.csv']));
    await drop([csv('a.csv', [header, ['200', '1', '23.8', '90.4']]), csv('none.csv', [header, ['9', '9', '', '']]), csv('b.csv', [header, ['200', '2', '22.3', '91.8']])]);
    await waitFor(async () => expect((await rows()).map((r) => r[1])).toEqual(['a.csv', 'b.csv']));
    // The set in place stands for exactly those copies.
    await waitFor(() => expect(towerArray(lac().towerDatabase).map((t) => t.ci)).toEqual(['1', '2']));
    expect(keptCopiesOf(lac().towerDatabase).map((c) => c.id)).toEqual((await keeper.list()).map((k) => k.fileId));
  });

  it('names a loaded chat the storage did not take', async () => {
    const toasts: string[] = [];
    const onToast = (e: Event) => toasts.push((e as CustomEvent<{ message: string }>).detail.message);
    window.addEventListener(TOAST_EVENT, onToast);
    try {
      setCaseKeeperForTests({
        ...keeper,
        keep: async () => ({ ok: false, key: null, error: "the page's storage is full" }),
      });
      const { drop } = renderPanel(WhatsAppUploadPanel);
      await drop([new File(['31/12/25, 22:15 - Rahim: hello\n'], 'big.txt', { type: 'text/plain' })]);
      await waitFor(() => expect(toasts.filter((t) => t.startsWith('Not kept'))).toEqual([
        "Not kept for a restore: big.txt (the page's storage is full). It is loaded now, but will not come back after a crash or a reload.",
      ]));
      expect(s<ReturnType<typeof useWhatsAppContext>>('whatsapp').whatsappFiles).toHaveLength(1);
    } finally {
      window.removeEventListener(TOAST_EVENT, onToast);
    }
  });
});

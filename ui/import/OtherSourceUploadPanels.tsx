// The sidebar panels of the VoIP, Nagad, bKash and Roket sources, the
// WhatsApp panel and the tower-list zone of the LAC panel. The spreadsheet
// panels are the shared StoreUploadPanel bound to their stores; the drop
// logic itself is in otherSourceUploads.ts.
import { useCallback, useState } from 'react';
import type { Accept } from 'react-dropzone';
import { useVoIPContext, useWhatsAppContext, type VoipRecord } from '../chat_voip';
import { useCDRContext } from '../cdr';
import { useLACContext } from '../location';
import {
  useBkashContext, useNagadContext, useRoketContext, type BkashRecord, type NagadRecord, type RoketRecord,
} from '../mobile_money';
import type { UploadPanelProps } from '../base/viewTypes';
import { dispatchToast } from '../base/dispatchToast';
import {
  BKASH_UPLOAD,
  chatLoadedToast,
  importRoketUpload,
  importSourceUpload,
  NAGAD_UPLOAD,
  readTowerLists,
  ROKET_UPLOAD,
  tieTowerListToDrop,
  readWhatsAppDrop,
  VOIP_UPLOAD,
} from './otherSourceUploads';
import { SPREADSHEET_ACCEPT, UploadDropZone, UploadError } from './UploadPanel';
import { LacUploadPanel } from './SheetUploadPanel';
import { keepForRestore, notAddedToast, storeUploadPanel } from './StoreUploadPanel';
import { caseKeeper, TOWER_LIST_PANEL, WHATSAPP_PANEL } from '../records/caseKeeper';
import type { ImportFile, UploadSource } from './uploadSource';
import type { ImportedRow } from '../records/uploadedDataFile';
import './otherSourcePanels.css';

const SPREADSHEET_AND_CSV_ACCEPT: Accept = { ...SPREADSHEET_ACCEPT, 'text/csv': ['.csv'] };

export const VOIP_SOURCE: UploadSource<VoipRecord> = {
  testId: 'voip-upload-panel', heading: 'Upload VoIP CDR', accept: SPREADSHEET_ACCEPT,
  draggingText: 'Drop files here...', idleText: "Drag 'n' drop VoIP CDR Excel files here, or click to select (.xlsx, .xls)",
  sourceNamePrefix: 'VoIP Source ', target: ['ipNumberAnalysis', 'voipDataGrid'],
  sizeLimitMB: VOIP_UPLOAD.sizeLimitMB, extensions: VOIP_UPLOAD.extensions,
  importFile: (f, n, m, a) => importSourceUpload(f, n, VOIP_UPLOAD, m, a),
};
const statementSource = <R extends ImportedRow>(
  operator: string, testId: string, target: string, checks: Pick<UploadSource<R>, 'sizeLimitMB' | 'extensions'>, importFile: ImportFile<R>,
): UploadSource<R> => ({
  testId, heading: `Upload ${operator} Statement Files`, accept: SPREADSHEET_AND_CSV_ACCEPT,
  draggingText: `Drop ${operator} files here ...`, idleText: `Drag 'n' drop ${operator} Excel/CSV files here, or click to select`,
  sourceNamePrefix: `${operator} Statement `, target: ['mobileFinanceAnalysis', target],
  sizeLimitMB: checks.sizeLimitMB, extensions: checks.extensions, importFile,
});
export const NAGAD_SOURCE = statementSource<NagadRecord>('Nagad', 'nagad-upload-panel', 'nagadDataGrid', NAGAD_UPLOAD,
  (f, n, m, a) => importSourceUpload(f, n, NAGAD_UPLOAD, m, a));
export const BKASH_SOURCE = statementSource<BkashRecord>('bKash', 'bkash-upload-panel', 'bkashDataGrid', BKASH_UPLOAD,
  (f, n, m, a) => importSourceUpload(f, n, BKASH_UPLOAD, m, a));
export const ROKET_SOURCE = statementSource<RoketRecord>('Roket', 'roket-upload-panel', 'roketDataGrid', ROKET_UPLOAD, importRoketUpload);

export const VoipUploadPanel = storeUploadPanel('VoIP', VOIP_SOURCE, useVoIPContext);
export const NagadUploadPanel = storeUploadPanel('Nagad', NAGAD_SOURCE, useNagadContext);
export const BkashUploadPanel = storeUploadPanel('Bkash', BKASH_SOURCE, useBkashContext);
export const RoketUploadPanel = storeUploadPanel('Roket', ROKET_SOURCE, useRoketContext);

const TOWER_LIST_ACCEPT: Accept = { ...SPREADSHEET_AND_CSV_ACCEPT };

/** A tower drop replaces the whole tower set, so its copies replace those of every earlier one. */
async function keepTowerDrop(read: readonly File[], { drop, copies }: ReturnType<typeof tieTowerListToDrop>): Promise<void> {
  await caseKeeper().forgetPanel(TOWER_LIST_PANEL);
  for (let i = 0; i < read.length; i++) {
    await keepForRestore(TOWER_LIST_PANEL, read[i], copies[i].sourceName, { drop, fileId: copies[i].id });
  }
}

/** The LAC panel's second zone: dropped tower lists replace the whole tower database. */
export function TowerListDropZone({ onUploadSuccess }: UploadPanelProps) {
  const { loadTowerDatabase, setIsLoading, setError, towerDatabase } = useLACContext();
  const onFiles = useCallback(
    (files: File[]) => {
      if (files.length === 0) return;
      setIsLoading(true);
      setError(null);
      void (async () => {
        try {
          const { towers, skipped, read } = await readTowerLists(files);
          // The list stands for the files it came from, so a restore brings the same towers back.
          const copies = tieTowerListToDrop(towers, read);
          loadTowerDatabase(towers);
          void keepTowerDrop(read, copies);
          if (skipped.length > 0) {
            setError(skipped.join('\n'));
            dispatchToast(`Tower list skipped: ${skipped.join('; ')}`, 'warning', 8000);
          }
          onUploadSuccess('lacAnalysis', 'towerDatabase');
        } catch (err) {
          console.error('Tower list load failed:', err);
          const text = err instanceof Error && err.message ? err.message : 'Unknown error loading Tower Database.';
          setError(text);
          dispatchToast(`Tower list not loaded: ${text}`, 'error', 8000);
        } finally {
          setIsLoading(false);
        }
      })();
    },
    [loadTowerDatabase, onUploadSuccess, setError, setIsLoading],
  );
  return (
    <div className="upload-panel upload-tower-list" data-testid="tower-list-zone" data-tower-count={towerDatabase.length}>
      <h4>Tower Database</h4>
      <UploadDropZone accept={TOWER_LIST_ACCEPT} onFiles={onFiles} draggingText="Tower DB (.xlsx, .xls, .csv) – LAC, CI, Lat, Long" idleText="Tower DB (.xlsx, .xls, .csv) – LAC, CI, Lat, Long" />
      <p className="upload-tower-status">{`${towerDatabase.length.toLocaleString('en-US')} towers loaded`}</p>
    </div>
  );
}

/** The LAC/cell panel with its tower-list zone below. */
export function LacUploadPanelWithTowerList(props: UploadPanelProps) {
  return (
    <>
      <LacUploadPanel {...props} />
      <TowerListDropZone {...props} />
    </>
  );
}

const WHATSAPP_ACCEPT: Accept = {
  'text/plain': ['.txt'],
  'application/zip': ['.zip'],
  'application/x-zip-compressed': ['.zip'],
  ...SPREADSHEET_ACCEPT,
};

export function WhatsAppUploadPanel({ onUploadSuccess }: UploadPanelProps) {
  const { addWhatsAppFile } = useWhatsAppContext();
  // Busy and failure lines are the CDR store's, as the CDR panel shows them.
  const { setIsLoading, setError, error } = useCDRContext();
  const [busy, setBusy] = useState(false);
  const onFiles = useCallback(
    (files: File[]) => {
      if (files.length === 0) return;
      setBusy(true);
      setIsLoading(true);
      setError(null);
      void (async () => {
        try {
          const { files: chats, refused, notes, sources } = await readWhatsAppDrop(files);
          for (const chat of chats) addWhatsAppFile(chat);
          const drop = crypto.randomUUID();
          chats.forEach((chat, i) => void keepForRestore(WHATSAPP_PANEL, sources[i], chat.sourceName, { drop, fileId: chat.id }));
          // Say how the dates were read: 02/01/2025 is a different day in each order.
          if (notes.length > 0 && chats.length > 0) dispatchToast(chatLoadedToast(notes), 'info', 8000);
          if (refused.length > 0) {
            setError(refused.join('\n'));
            dispatchToast(notAddedToast(refused), 'error', 8000);
          }
          if (chats.length > 0) onUploadSuccess('whatsappAnalysis', 'whatsappDataView');
        } catch (err) {
          console.error('WhatsApp upload failed:', err);
          setError('Failed to upload WhatsApp files.');
        } finally {
          setBusy(false);
          setIsLoading(false);
        }
      })();
    },
    [addWhatsAppFile, onUploadSuccess, setError, setIsLoading],
  );
  return (
    <div className="upload-panel" data-testid="whatsapp-upload-panel">
      <p className="muted small">Upload WhatsApp exports (.txt, .zip) or Excel (.xlsx/.xls) containing exported chat lists.</p>
      <UploadError error={error} />
      <UploadDropZone accept={WHATSAPP_ACCEPT} onFiles={onFiles} draggingText="Drop files here..." idleText="Drag & drop .txt, .zip or .xlsx files here, or click to select" />
      {busy && <p className="upload-busy">Processing uploads...</p>}
    </div>
  );
}

// What the sidebar's spreadsheet panels share: the progress list of the
// current drop, the run of the shared drop steps, the uploaded-file entries,
// and the panel itself for sources that change view once after a drop, bound
// to its store once for every source.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { UploadPanelProps } from '../base/viewTypes';
import { dispatchToast } from '../base/dispatchToast';
import { runSpreadsheetDrop, type FileOutcome, type UploadProgressItem, type UploadStatus } from '../records/runSpreadsheetDrop';
import { UploadDropZone, UploadedFileList, UploadError, UploadProgressList, type UploadedFileEntry } from './UploadPanel';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';
import type { UploadSource } from './uploadSource';
import { caseKeeper, type KeepOptions } from '../records/caseKeeper';

export interface DropBinding {
  /** The panel's key ("cdr", "sms", ...): each dropped file is kept under it for a restore. */
  panel?: string;
  /** Files already in the store; default source names continue from it. */
  fileCount: number;
  sourceNamePrefix: string;
  /** Files are named after their file names (see runSpreadsheetDrop). */
  namedByFile?: boolean;
  setIsLoading: (loading: boolean) => void;
  setError: (error: string | null) => void;
}

type ProcessDropFile = (file: File, sourceName: string, setMessage: (message: string) => void, inDropOrder: (add: () => void) => void) => Promise<FileOutcome>;

/** The toast for files that are loaded but could not be kept for a restore. */
export function notKeptToast(lines: readonly string[]): string {
  const tail = 'They are loaded now, but will not come back after a crash or a reload.';
  return lines.length === 1
    ? `Not kept for a restore: ${lines[0]}. It is loaded now, but will not come back after a crash or a reload.`
    : `${lines.length} files not kept for a restore:\n${lines.join('\n')}\n${tail}`;
}

// Failures of one drop (or of drops close together) make one toast.
let notKept: string[] = [];
let notKeptTimer: ReturnType<typeof setTimeout> | null = null;
function sayNotKept(line: string): void {
  notKept.push(line);
  notKeptTimer ??= setTimeout(() => {
    const lines = notKept;
    notKept = [];
    notKeptTimer = null;
    dispatchToast(notKeptToast(lines), 'error', 12000);
  }, 400);
}

/**
 * Keeps a copy of a loaded file for a restore of the case; a copy the page's
 * storage does not take is named to the user. Resolves with the copy's key
 * (null when nothing was written at all).
 */
export async function keepForRestore(panel: string, file: File, sourceName: string, options?: KeepOptions): Promise<number | null> {
  const kept = await caseKeeper().keep(panel, file, sourceName, options);
  if (!kept.ok && !kept.noStorage) sayNotKept(`${file.name} (${kept.error})`);
  return kept.key;
}

/** Whether the file was added, however the panel reports it. */
function wasAdded(outcome: FileOutcome): boolean {
  return 'added' in outcome ? Boolean((outcome as { added?: boolean }).added) : outcome.status === 'success';
}

/**
 * The panel's import of one file, with a copy of the file kept for a restore
 * of the case while the import runs; a file that was not added is not kept,
 * and one that was added but could not be kept is named.
 */
export function keptWhileImported(panel: string | undefined, processFile: ProcessDropFile): ProcessDropFile {
  if (!panel) return processFile;
  return async (file, sourceName, setMessage, inDropOrder) => {
    const kept = caseKeeper().keep(panel, file, sourceName);
    let added = false;
    try {
      const outcome = await processFile(file, sourceName, setMessage, inDropOrder);
      added = wasAdded(outcome);
      return outcome;
    } finally {
      const k = await kept;
      if (k.key !== null && !added) await caseKeeper().forget(k.key);
      if (added && !k.ok && !k.noStorage) sayNotKept(`${file.name} (${k.error})`);
    }
  };
}

/** The progress list of the panel's latest drop and the call that runs a drop. */
export function useSpreadsheetDrop({ panel, fileCount, sourceNamePrefix, namedByFile, setIsLoading, setError }: DropBinding) {
  const [progress, setProgress] = useState<UploadProgressItem[]>([]);
  const count = useRef(0);
  count.current = fileCount;
  const updateProgress = useCallback((tempId: string, status: UploadStatus, message: string) => {
    setProgress((items) => items.map((it) => (it.tempId === tempId ? { ...it, status, message } : it)));
  }, []);
  const runDrop = useCallback(
    (files: File[], processFile: ProcessDropFile, onFinished?: () => void) => {
      void runSpreadsheetDrop(files, {
        existingCount: count.current,
        sourceNamePrefix,
        namedByFile,
        setIsLoading,
        setError,
        showProgress: setProgress,
        updateProgress,
        unknownErrorText: 'Unknown parsing error.',
        processFile: keptWhileImported(panel, processFile),
        onFinished,
        onNotAdded: (lines) => dispatchToast(notAddedToast(lines), 'error', 8000),
      });
    },
    [panel, setError, setIsLoading, sourceNamePrefix, namedByFile, updateProgress],
  );
  return { progress, runDrop };
}

/** The toast after a drop in which some files were not added. */
export function notAddedToast(lines: readonly string[]): string {
  return lines.length === 1 ? `Not imported: ${lines[0]}` : `${lines.length} files not imported:\n${lines.join('\n')}`;
}

/** The uploaded-file list's entries for a store's files. */
export function useUploadedFileEntries(files: readonly UploadedDataFile<unknown>[]): UploadedFileEntry[] {
  return useMemo(
    () => files.map((f) => ({ id: f.id, name: f.name, sourceName: f.sourceName, recordCount: f.records.length })),
    [files],
  );
}

export interface PanelStore<R extends ImportedRow> {
  files: UploadedDataFile<R>[];
  add: (file: UploadedDataFile<R>) => void;
  remove: (id: string) => void;
  rename: (id: string, name: string) => void;
  error: string | null;
  setError: (e: string | null) => void;
  setIsLoading: (b: boolean) => void;
}

export function StoreUploadPanel<R extends ImportedRow>({ panel, source, store, onUploadSuccess }: {
  panel?: string;
  source: UploadSource<R>;
  store: PanelStore<R>;
  onUploadSuccess: UploadPanelProps['onUploadSuccess'];
}) {
  const { add, setError, setIsLoading } = store;
  const { progress, runDrop } = useSpreadsheetDrop({
    panel,
    fileCount: store.files.length,
    sourceNamePrefix: source.sourceNamePrefix,
    namedByFile: source.namedByFile,
    setIsLoading,
    setError,
  });
  const onFiles = useCallback(
    (files: File[]) => {
      let added = 0;
      runDrop(
        files,
        async (file, sourceName, setMessage, inDropOrder) => {
          const outcome = await source.importFile(file, sourceName, setMessage, (f) => inDropOrder(() => add(f)));
          if (outcome.added) added++;
          return outcome;
        },
        // The view changes once, after the whole drop, and only when a file was added.
        () => {
          if (added > 0) onUploadSuccess(source.target[0], source.target[1]);
        },
      );
    },
    [add, onUploadSuccess, runDrop, source],
  );
  const entries = useUploadedFileEntries(store.files);
  return (
    <div className="upload-panel" data-testid={source.testId}>
      <h3>{source.heading}</h3>
      <UploadError error={store.error} />
      <UploadDropZone accept={source.accept} onFiles={onFiles} draggingText={source.draggingText} idleText={source.idleText} />
      <UploadProgressList items={progress} />
      <UploadedFileList files={entries} onRename={store.rename} onRemove={store.remove} />
    </div>
  );
}

/**
 * A record store's file members under its source's name, as every store
 * offers them ("uploadedSMSFiles", "addSMSFile", ...).
 */
type Files<N extends string, R> = Record<`uploaded${N}Files`, UploadedDataFile<R>[]>;
type Add<N extends string, R> = Record<`add${N}File`, (file: UploadedDataFile<R>) => void>;
type Remove<N extends string> = Record<`remove${N}File`, (id: string) => void>;
type Rename<N extends string> = Record<`update${N}FileSourceName`, (id: string, name: string) => void>;
export type NamedFileStore<N extends string, R extends ImportedRow> =
  Files<N, R> & Add<N, R> & Remove<N> & Rename<N> & Pick<PanelStore<R>, 'error' | 'setError' | 'setIsLoading'>;

/** The panel of a source over the store its hook gives; `name` is the store's spelling of the source. */
export function storeUploadPanel<N extends string, R extends ImportedRow>(name: N, source: UploadSource<R>, useStore: () => NamedFileStore<N, R>) {
  function SourceUploadPanel({ onUploadSuccess }: UploadPanelProps) {
    const s = useStore();
    // Each member read through its own part of the type, which names it.
    const files: Files<N, R> = s;
    const add: Add<N, R> = s;
    const remove: Remove<N> = s;
    const rename: Rename<N> = s;
    const store: PanelStore<R> = {
      files: files[`uploaded${name}Files`], add: add[`add${name}File`], remove: remove[`remove${name}File`],
      rename: rename[`update${name}FileSourceName`], error: s.error, setError: s.setError, setIsLoading: s.setIsLoading,
    };
    return <StoreUploadPanel panel={name.toLowerCase()} source={source} store={store} onUploadSuccess={onUploadSuccess} />;
  }
  return SourceUploadPanel;
}

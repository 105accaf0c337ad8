// What every spreadsheet upload panel does with one drop of files: name
// them, show a progress line each, run them three at a time, and report
// each failure on its own line and in the store's error text. No React here,
// so the rules are tested without a page.
import { processFilesInBatches } from './batching';

export type UploadStatus = 'processing' | 'success' | 'warning' | 'error';

export interface UploadProgressItem {
  tempId: string;
  fileName: string;
  status: UploadStatus;
  message: string;
}

export interface FileOutcome {
  status: Exclude<UploadStatus, 'processing'>;
  message: string;
}

export interface SpreadsheetDropOptions {
  /** Number of files already in the store; default names continue from it. */
  existingCount: number;
  /** Default source name prefix, for example "IPDR Source ". */
  sourceNamePrefix: string;
  /**
   * Name each file after its file name (without the extension); the prefix
   * and number only name a file whose name gives nothing.
   */
  namedByFile?: boolean;
  setIsLoading: (loading: boolean) => void;
  setError: (error: string | null) => void;
  /** The progress list of this drop, replacing the previous one. */
  showProgress: (items: UploadProgressItem[]) => void;
  /** One line changed. */
  updateProgress: (tempId: string, status: UploadStatus, message: string) => void;
  /**
   * Checks, reads, parses and adds one file; throws with the text to show on
   * failure. The file joins its store through `inDropOrder(() => add(file))`,
   * so files join in the order they were dropped, whichever is read first.
   */
  processFile: (file: File, sourceName: string, setMessage: (message: string) => void, inDropOrder: (add: () => void) => void) => Promise<FileOutcome>;
  /** Shown for a failure that carries no text of its own. */
  unknownErrorText: string;
  /** The panel's switch of view, after every file is done. */
  onFinished?: () => void;
  /** After every file is done: "<file name>: <text>" of each file that failed or was refused. */
  onNotAdded?: (lines: string[]) => void;
}

function failureText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  return '';
}

/** A file's name without folder and extension, as a label ("" when nothing is left). */
export function fileLabelOf(fileName: string): string {
  const base = fileName.replace(/^.*[\\/]/, '');
  const dot = base.lastIndexOf('.');
  return (dot > 0 ? base.slice(0, dot) : base).trim();
}

export async function runSpreadsheetDrop(files: readonly File[], o: SpreadsheetDropOptions): Promise<void> {
  if (files.length === 0) return;
  // Names are fixed at drop time, so a failed file still takes its number.
  const items = files.map((file, i) => ({
    file,
    sourceName: (o.namedByFile && fileLabelOf(file.name)) || `${o.sourceNamePrefix}${o.existingCount + i + 1}`,
    tempId: crypto.randomUUID(),
  }));
  o.setIsLoading(true);
  o.setError(null);
  o.showProgress(items.map((it) => ({ tempId: it.tempId, fileName: it.file.name, status: 'processing', message: 'Validating file...' })));

  const failures: string[] = [];
  const notAdded: string[] = [];
  // Each file's addition waits until every file dropped before it is done
  // (added, refused or failed): the store lists them in drop order.
  const additions: Array<Array<() => void>> = items.map(() => []);
  const settled = items.map(() => false);
  let nextToAdd = 0;
  const addSettled = () => {
    while (nextToAdd < items.length && settled[nextToAdd]) {
      for (const add of additions[nextToAdd]) add();
      nextToAdd++;
    }
  };
  try {
    await processFilesInBatches(items, async (it, index) => {
      try {
        const outcome = await o.processFile(it.file, it.sourceName, (message) =>
          o.updateProgress(it.tempId, 'processing', message),
        (add) => {
          if (nextToAdd > index) add();
          else additions[index].push(add);
        });
        o.updateProgress(it.tempId, outcome.status, outcome.message);
        if (outcome.status === 'warning') notAdded.push(`${it.file.name}: ${outcome.message}`);
      } catch (err) {
        console.error(`Upload of ${it.file.name} failed:`, err);
        const text = failureText(err) || o.unknownErrorText;
        o.updateProgress(it.tempId, 'error', text);
        failures.push(`${it.file.name}: ${text}`);
        notAdded.push(`${it.file.name}: ${text}`);
      } finally {
        settled[index] = true;
        addSettled();
      }
    });
    o.onFinished?.();
  } finally {
    if (failures.length > 0) o.setError(failures.join('\n'));
    o.setIsLoading(false);
    if (notAdded.length > 0) o.onNotAdded?.(notAdded);
  }
}

// The one shape of a source of records as its upload panel sees it: the
// panel's texts, the files it takes, how one file is imported, and where the
// frame goes once a drop brought something. The CDR panel, the sheet
// sources' panels and the other sources' panels are each driven by one.
import type { Accept } from 'react-dropzone';
import type { FileOutcome } from '../records/runSpreadsheetDrop';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';

/**
 * Checks, reads and imports one dropped file, handing the new file to `add`;
 * throws the text to show when the file fails. `added` says whether the store
 * got a file (a file without records is refused and the store left as it was).
 */
export type ImportFile<R extends ImportedRow> = (
  file: File,
  sourceName: string,
  setMessage: (message: string) => void,
  add: (file: UploadedDataFile<R>) => void,
) => Promise<FileOutcome & { added: boolean }>;

export interface UploadSource<R extends ImportedRow> {
  testId: string;
  heading: string;
  accept: Accept;
  draggingText: string;
  idleText: string;
  /** Default source names are this plus a number that continues the store's files. */
  sourceNamePrefix: string;
  /** Files are named after their file names; the prefix and number only when a name gives nothing. */
  namedByFile?: boolean;
  /** The main tab and view the frame opens once a drop added a file. */
  target: [string, string];
  sizeLimitMB: number;
  extensions: readonly string[];
  importFile: ImportFile<R>;
}

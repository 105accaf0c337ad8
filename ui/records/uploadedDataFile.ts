// The shape every upload panel hands to its store, and the keys every
// imported spreadsheet row carries besides its own fields.

export interface ImportedRow {
  /** Random UUID, unique per record (the panel replaces a parser's provisional value). */
  id: string;
  /** The `id` of the UploadedDataFile holding the record. */
  sourceFileId: string;
  /** Name of the dropped file. */
  fileName: string;
  /** 1-based position among the rows the reader delivered, a header row counting as row 1. */
  rowIndex: number;
}

/** The four keys above, in the order they are set on a record. */
export const IMPORTED_ROW_KEYS = ['id', 'sourceFileId', 'fileName', 'rowIndex'] as const;

export interface UploadedDataFile<R = ImportedRow> {
  /** Random UUID (version 4) made by the panel. */
  id: string;
  /** Name of the dropped file. */
  name: string;
  /** User-editable label shown everywhere for this file. */
  sourceName: string;
  records: R[];
  /** The header texts the parser settled on. */
  headers: string[];
  /**
   * Row numbers (`rowIndex`) of records the user removed since the file was
   * loaded, so that a file read again after a crash loses the same records.
   */
  removedRows?: number[];
}

// The file-list rules every record store follows (SMS, IPDR and the other
// sheet stores): which files are selected and which tab is active after an
// add or a remove. Pure functions over one state value.
import type { UploadedDataFile } from './uploadedDataFile';
import { joinRowLists, uniqueRowValues } from './rowColumns';

export interface FileStoreState<R, F extends { selectedFileIds: string[] }> {
  files: UploadedDataFile<R>[];
  filter: F;
  activeTab: string | null;
}

export function addStoreFile<R, F extends { selectedFileIds: string[] }>(
  s: FileStoreState<R, F>,
  file: UploadedDataFile<R>,
): FileStoreState<R, F> {
  if (s.files.length === 0) return { files: [file], filter: { ...s.filter, selectedFileIds: [file.id] }, activeTab: file.id };
  const ids = s.filter.selectedFileIds.includes(file.id) ? s.filter.selectedFileIds : [...s.filter.selectedFileIds, file.id];
  return { ...s, files: [...s.files, file], filter: { ...s.filter, selectedFileIds: ids } };
}

export function removeStoreFile<R, F extends { selectedFileIds: string[] }>(
  s: FileStoreState<R, F>,
  id: string,
): FileStoreState<R, F> {
  const files = s.files.filter((f) => f.id !== id);
  const selectedFileIds = s.filter.selectedFileIds.filter((x) => x !== id);
  let activeTab = s.activeTab;
  if (activeTab === id) {
    const selected = new Set(selectedFileIds);
    activeTab = files.find((f) => selected.has(f.id))?.id ?? files[0]?.id ?? null;
  }
  return { files, filter: { ...s.filter, selectedFileIds }, activeTab };
}

export function renameStoreFile<R, F extends { selectedFileIds: string[] }>(
  s: FileStoreState<R, F>,
  id: string,
  sourceName: string,
): FileStoreState<R, F> {
  return { ...s, files: s.files.map((f) => (f.id === id ? { ...f, sourceName } : f)) };
}

/** Distinct values of a field over the records, as text, absent ones skipped, code-unit order; from the columns of a list kept as columns. */
export function uniqueFieldValues(records: readonly object[], field: string): string[] {
  const fromColumns = uniqueRowValues([records], field);
  if (fromColumns) return fromColumns;
  const seen = new Set<string>();
  for (const r of records) {
    const v = (r as Record<string, unknown>)[field];
    if (v !== undefined && v !== null) seen.add(String(v));
  }
  return [...seen].sort();
}

/** The distinct values of a field over every record of the files (`uniqueFieldValues`), read from each file's columns when every file is kept so. */
export function uniqueFileValues<R>(files: readonly UploadedDataFile<R>[], all: readonly R[], field: string): string[] {
  return uniqueRowValues(files.map((f) => f.records), field) ?? uniqueFieldValues(all as readonly object[], field);
}

/** Every record of the files in file order: a list over their objects when each file is kept as columns (one file's own list itself), else one array. */
export function flattenFileRecords<R>(files: readonly UploadedDataFile<R>[]): R[] {
  // Files kept as columns: a list over their objects, none made until read.
  const joined = files.length > 0 ? joinRowLists(files.map((f) => f.records)) : null;
  if (joined) return joined;
  // One copy of each list in a block (not a push per record): a dump holds hundreds of thousands.
  return ([] as R[]).concat(...files.map((f) => f.records));
}

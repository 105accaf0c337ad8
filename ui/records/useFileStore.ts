// The one shape of the record-file stores (IPDR, SMS, VoIP, LAC/cell, the
// statements): the loaded files, the filter, the active file tab and the
// record lists derived from them. Each store passes its own filter functions
// and offers the result under its own member names, with its own derived
// values on top.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { addStoreFile, flattenFileRecords, removeStoreFile, renameStoreFile, uniqueFileValues } from './fileStoreState';
import type { UploadedDataFile } from './uploadedDataFile';

/** What every store's filter holds: the selected files and the date bounds. */
export interface FileFilter {
  selectedFileIds: string[];
  dateFrom?: string;
  dateTo?: string;
}

/** Which date bounds the store filled in itself (not the user). */
export interface AutoBounds {
  from: boolean;
  to: boolean;
}

export const NO_AUTO: AutoBounds = { from: false, to: false };

/** After the user replaced the filter: a bound stays automatic only while it keeps the value the store gave it. */
export function autoAfterUserChange(prev: FileFilter, next: FileFilter, auto: AutoBounds): AutoBounds {
  return {
    from: auto.from && next.dateFrom === prev.dateFrom,
    to: auto.to && next.dateTo === prev.dateTo,
  };
}

export interface FileStoreConfig<R, F extends FileFilter, D = never> {
  initialFilter: () => F;
  /** The records of the selected files (all files when none is selected) that pass the filter. */
  filterFiles: (files: readonly UploadedDataFile<R>[], filter: F) => R[];
  /**
   * With this, the list the views show comes from the active tab's file alone
   * while a tab is active; without it, that list is always the global one.
   */
  filterRecords?: (records: readonly R[], filter: F) => R[];
  /** Every record of the files in file order; `flattenFileRecords` by default (a list over the files' columns where kept). */
  allRecords?: (files: readonly UploadedDataFile<R>[]) => R[];
  /** The distinct values of a field (`uniqueFileValues` by default: from the files' columns where kept, else over every record). */
  uniqueValues?: (files: readonly UploadedDataFile<R>[], allRecords: readonly R[], field: string) => string[];
  /** Runs for every added file, beside the state change. */
  onAdd?: (file: UploadedDataFile<R>) => void;
  /** The records' date range, and how a new range fills the filter's date bounds. */
  dates?: {
    range: (files: readonly UploadedDataFile<R>[], allRecords: readonly R[]) => D | null;
    fill: (filter: F, auto: AutoBounds, range: D | null) => { filter: F; auto: AutoBounds };
  };
}

export interface FileStore<R, F extends FileFilter, D = never> {
  files: UploadedDataFile<R>[];
  addFile: (file: UploadedDataFile<R>) => void;
  removeFile: (id: string) => void;
  removeAllFiles: () => void;
  updateFileSourceName: (id: string, name: string) => void;
  allRecords: R[];
  globallyFilteredRecords: R[];
  filteredRecords: R[];
  dateRange: D | null;
  filterState: F;
  setFilterState: (next: F | ((prev: F) => F)) => void;
  getUniqueValues: (field: string) => string[];
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
}

interface State<R, F> {
  files: UploadedDataFile<R>[];
  filter: F;
  auto: AutoBounds;
  activeTab: string | null;
}

/** The functions in `config` are memo inputs: pass module constants or memoised ones. */
export function useFileStore<R, F extends FileFilter, D = never>(config: FileStoreConfig<R, F, D>): FileStore<R, F, D> {
  const { initialFilter, filterFiles, filterRecords, onAdd, dates, allRecords: flatten = flattenFileRecords, uniqueValues = uniqueFileValues } = config;
  const rangeOf = dates?.range;
  const fill = dates?.fill;
  const [state, setState] = useState<State<R, F>>(() => ({ files: [], filter: initialFilter(), auto: NO_AUTO, activeTab: null }));
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The shared file-list rules; the spread keeps the automatic-bounds state.
  const addFile = useCallback(
    (file: UploadedDataFile<R>) => {
      setState((s) => ({ ...s, ...addStoreFile(s, file) }));
      onAdd?.(file);
    },
    [onAdd],
  );
  const removeFile = useCallback((id: string) => setState((s) => ({ ...s, ...removeStoreFile(s, id) })), []);

  const removeAllFiles = useCallback(() => {
    setState({ files: [], filter: initialFilter(), auto: NO_AUTO, activeTab: null });
    setError(null);
  }, [initialFilter]);

  const updateFileSourceName = useCallback(
    (id: string, name: string) => setState((s) => ({ ...s, ...renameStoreFile(s, id, name) })),
    [],
  );

  const setFilterState = useCallback((next: F | ((prev: F) => F)) => {
    setState((s) => {
      const value = typeof next === 'function' ? next(s.filter) : next;
      return { ...s, filter: value, auto: autoAfterUserChange(s.filter, value, s.auto) };
    });
  }, []);

  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const { files, filter: keptFilter, auto, activeTab } = state;
  const allRecords = useMemo(() => flatten(files), [flatten, files]);
  const dateRange = useMemo(() => (rangeOf ? rangeOf(files, allRecords) : null), [rangeOf, files, allRecords]);

  // The bounds a new date range fills are the filter's from the render that
  // brings the range, so the lists are filtered once, with them; the state
  // takes the very same filter after it (and the filter then stays as it is).
  const filled = useMemo(() => (fill ? fill(keptFilter, auto, dateRange) : null), [fill, keptFilter, auto, dateRange]);
  const filterState = filled ? filled.filter : keptFilter;
  useEffect(() => {
    if (!filled || (filled.filter === keptFilter && filled.auto === auto)) return;
    setState((s) => (s.filter === keptFilter && s.auto === auto ? { ...s, filter: filled.filter, auto: filled.auto } : s));
  }, [filled, keptFilter, auto]);

  const globallyFilteredRecords = useMemo(() => filterFiles(files, filterState), [filterFiles, files, filterState]);

  const filteredRecords = useMemo(() => {
    const active = filterRecords && activeTab ? files.find((f) => f.id === activeTab) : undefined;
    return active ? filterRecords!(active.records, filterState) : globallyFilteredRecords;
  }, [filterRecords, activeTab, files, filterState, globallyFilteredRecords]);

  const getUniqueValues = useCallback(
    (field: string) => uniqueValues(files, allRecords, field),
    [uniqueValues, files, allRecords],
  );

  return useMemo(
    () => ({
      files, addFile, removeFile, removeAllFiles, updateFileSourceName, allRecords, globallyFilteredRecords, filteredRecords,
      dateRange, filterState, setFilterState, getUniqueValues, isLoading, setIsLoading, error, setError,
      activeFileTabId: activeTab, setActiveFileTabId,
    }),
    [files, addFile, removeFile, removeAllFiles, updateFileSourceName, allRecords, globallyFilteredRecords, filteredRecords,
      dateRange, filterState, setFilterState, getUniqueValues, isLoading, error, activeTab, setActiveFileTabId],
  );
}

/** Selected files' records (all files' when none is selected), in file order. */
export function selectedFileRecords<R>(files: readonly UploadedDataFile<R>[], selectedFileIds: readonly string[]): R[] {
  if (selectedFileIds.length === 0) return flattenFileRecords(files);
  return flattenFileRecords(files.filter((f) => selectedFileIds.includes(f.id)));
}

// The one shape of the three statement stores; each provider renames its members.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { addStoreFile, removeStoreFile, renameStoreFile, uniqueFieldValues } from '../records/fileStoreState';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import type { StatementDateRange, StatementFilterState } from './statementRecords';
import { applyDateRange, autoAfterUserChange, statementDateRange, type AutoBounds } from './statementFilters';

export interface StatementStoreConfig<R extends object> {
  initialFilter: () => StatementFilterState;
  timeOf: (r: R) => unknown;
  filter: (records: readonly R[], f: StatementFilterState) => R[];
  /** Roket: the filtered list starts from the active tab's file, else the selected files. */
  filteredFromActiveThenSelected?: boolean;
}

export interface StatementStore<R extends object> {
  files: UploadedDataFile<R>[];
  addFile: (file: UploadedDataFile<R>) => void;
  removeFile: (id: string) => void;
  removeAllFiles: () => void;
  updateFileSourceName: (id: string, name: string) => void;
  allRecords: R[];
  globallyFilteredRecords: R[];
  filteredRecords: R[];
  dateRange: StatementDateRange | null;
  filterState: StatementFilterState;
  setFilterState: (next: StatementFilterState | ((prev: StatementFilterState) => StatementFilterState)) => void;
  getUniqueValues: (field: string) => string[];
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
}

interface State<R> {
  files: UploadedDataFile<R>[];
  filter: StatementFilterState;
  auto: AutoBounds;
  activeTab: string | null;
}

const NO_AUTO: AutoBounds = { from: false, to: false };

export function useStatementStore<R extends object>(config: StatementStoreConfig<R>): StatementStore<R> {
  const { initialFilter, timeOf, filter, filteredFromActiveThenSelected } = config;
  const [state, setState] = useState<State<R>>(() => ({ files: [], filter: initialFilter(), auto: NO_AUTO, activeTab: null }));
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The shared file-list rules; the spread keeps this store's own automatic-bounds state.
  const addFile = useCallback((file: UploadedDataFile<R>) => setState((s) => ({ ...s, ...addStoreFile(s, file) })), []);
  const removeFile = useCallback((id: string) => setState((s) => ({ ...s, ...removeStoreFile(s, id) })), []);

  const removeAllFiles = useCallback(() => {
    setState({ files: [], filter: initialFilter(), auto: NO_AUTO, activeTab: null });
    setError(null);
  }, [initialFilter]);

  const updateFileSourceName = useCallback(
    (id: string, name: string) => setState((s) => ({ ...s, ...renameStoreFile(s, id, name) })),
    [],
  );

  const setFilterState = useCallback((next: StatementFilterState | ((prev: StatementFilterState) => StatementFilterState)) => {
    setState((s) => {
      const value = typeof next === 'function' ? next(s.filter) : next;
      return { ...s, filter: value, auto: autoAfterUserChange(s.filter, value, s.auto) };
    });
  }, []);

  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const { files, filter: filterState, activeTab } = state;
  const allRecords = useMemo(() => files.flatMap((f) => f.records), [files]);
  const dateRange = useMemo(() => statementDateRange(files, timeOf), [files, timeOf]);

  useEffect(() => {
    setState((s) => {
      const next = applyDateRange(s.filter, s.auto, dateRange);
      return next.filter === s.filter ? s : { ...s, filter: next.filter, auto: next.auto };
    });
  }, [dateRange]);

  const selectedRecords = useMemo(() => {
    const sel = filterState.selectedFileIds;
    return sel.length === 0 ? allRecords : files.filter((f) => sel.includes(f.id)).flatMap((f) => f.records);
  }, [files, allRecords, filterState.selectedFileIds]);

  const globallyFilteredRecords = useMemo(() => filter(selectedRecords, filterState), [filter, selectedRecords, filterState]);

  const filteredRecords = useMemo(() => {
    const active = activeTab ? files.find((f) => f.id === activeTab) : undefined;
    if (active) return filter(active.records, filterState);
    return filteredFromActiveThenSelected ? filter(selectedRecords, filterState) : globallyFilteredRecords;
  }, [activeTab, files, filter, filterState, filteredFromActiveThenSelected, selectedRecords, globallyFilteredRecords]);

  const getUniqueValues = useCallback((field: string) => uniqueFieldValues(allRecords, field), [allRecords]);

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

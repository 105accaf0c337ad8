// IPDR store: the IPDR files loaded in this window (memory only) and the
// record lists derived from them for the IPDR views.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import {
  addStoreFile, flattenFileRecords, removeStoreFile, renameStoreFile, uniqueFieldValues, type FileStoreState,
} from '../records/fileStoreState';
import { initialIpdrFilterState, type IpdrFile, type IpdrFilterState, type IpdrRecord } from './ipdrRecord';
import { filterIpdrRecords, globallyFilteredIpdr, warmSearchTexts } from './ipdrFilters';

export interface IpdrContextValue {
  uploadedIPDRFiles: IpdrFile[];
  addIPDRFile: (file: IpdrFile) => void;
  removeIPDRFile: (id: string) => void;
  removeAllIPDRFiles: () => void;
  updateIPDRFileSourceName: (id: string, sourceName: string) => void;
  allIPDRRecords: IpdrRecord[];
  globallyFilteredIPDRRecords: IpdrRecord[];
  filteredIPDRRecords: IpdrRecord[];
  ipdrFilterState: IpdrFilterState;
  setIPDRFilterState: (next: IpdrFilterState | ((prev: IpdrFilterState) => IpdrFilterState)) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueIPDRValues: (field: string) => string[];
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
}

const IPDRContext = createContext<IpdrContextValue | null>(null);

export function useIPDRContext(): IpdrContextValue {
  const value = useContext(IPDRContext);
  if (!value) throw new Error('useIPDRContext must be used within an IPDRProvider');
  return value;
}

type State = FileStoreState<IpdrRecord, IpdrFilterState>;

export function IPDRProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<State>(() => ({ files: [], filter: initialIpdrFilterState(), activeTab: null }));
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const addIPDRFile = useCallback((file: IpdrFile) => {
    setState((s) => addStoreFile(s, file));
    warmSearchTexts(file.records);
  }, []);
  const removeIPDRFile = useCallback((id: string) => setState((s) => removeStoreFile(s, id)), []);
  const removeAllIPDRFiles = useCallback(() => {
    setState({ files: [], filter: initialIpdrFilterState(), activeTab: null });
    setError(null);
  }, []);
  const updateIPDRFileSourceName = useCallback(
    (id: string, name: string) => setState((s) => renameStoreFile(s, id, name)),
    [],
  );
  const setIPDRFilterState = useCallback(
    (next: IpdrFilterState | ((prev: IpdrFilterState) => IpdrFilterState)) =>
      setState((s) => ({ ...s, filter: typeof next === 'function' ? next(s.filter) : next })),
    [],
  );
  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const allIPDRRecords = useMemo(() => flattenFileRecords(state.files), [state.files]);
  const globallyFilteredIPDRRecords = useMemo(() => globallyFilteredIpdr(state.files, state.filter), [state.files, state.filter]);
  const filteredIPDRRecords = useMemo(() => {
    const active = state.files.find((f) => f.id === state.activeTab);
    return active ? filterIpdrRecords(active.records, state.filter) : globallyFilteredIPDRRecords;
  }, [state.files, state.activeTab, state.filter, globallyFilteredIPDRRecords]);
  const getUniqueIPDRValues = useCallback((field: string) => uniqueFieldValues(allIPDRRecords, field), [allIPDRRecords]);

  const value = useMemo<IpdrContextValue>(
    () => ({
      uploadedIPDRFiles: state.files,
      addIPDRFile,
      removeIPDRFile,
      removeAllIPDRFiles,
      updateIPDRFileSourceName,
      allIPDRRecords,
      globallyFilteredIPDRRecords,
      filteredIPDRRecords,
      ipdrFilterState: state.filter,
      setIPDRFilterState,
      isLoading,
      setIsLoading,
      error,
      setError,
      getUniqueIPDRValues,
      activeFileTabId: state.activeTab,
      setActiveFileTabId,
    }),
    [
      state, addIPDRFile, removeIPDRFile, removeAllIPDRFiles, updateIPDRFileSourceName, allIPDRRecords,
      globallyFilteredIPDRRecords, filteredIPDRRecords, setIPDRFilterState, isLoading, error, getUniqueIPDRValues, setActiveFileTabId,
    ],
  );
  return <IPDRContext.Provider value={value}>{children}</IPDRContext.Provider>;
}

// SMS store: the SMS files loaded in this window (memory only) and the
// record lists derived from them for the SMS views.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import {
  addStoreFile, flattenFileRecords, removeStoreFile, renameStoreFile, uniqueFieldValues, type FileStoreState,
} from '../records/fileStoreState';
import { initialSmsFilterState, type SmsFile, type SmsFilterState, type SmsRecord } from './smsRecord';
import { filterSmsRecords, globallyFilteredSms } from './smsFilters';

export interface SmsContextValue {
  uploadedSMSFiles: SmsFile[];
  addSMSFile: (file: SmsFile) => void;
  removeSMSFile: (id: string) => void;
  removeAllSMSFiles: () => void;
  updateSMSFileSourceName: (id: string, sourceName: string) => void;
  allSMSRecords: SmsRecord[];
  globallyFilteredSMSRecords: SmsRecord[];
  filteredSMSRecords: SmsRecord[];
  smsFilterState: SmsFilterState;
  setSMSFilterState: (next: SmsFilterState | ((prev: SmsFilterState) => SmsFilterState)) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueSMSValues: (field: string) => string[];
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
}

const SMSContext = createContext<SmsContextValue | null>(null);

export function useSMSContext(): SmsContextValue {
  const value = useContext(SMSContext);
  if (!value) throw new Error('useSMSContext must be used within an SMSProvider');
  return value;
}

type State = FileStoreState<SmsRecord, SmsFilterState>;

export function SMSProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<State>(() => ({ files: [], filter: initialSmsFilterState(), activeTab: null }));
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const addSMSFile = useCallback((file: SmsFile) => setState((s) => addStoreFile(s, file)), []);
  const removeSMSFile = useCallback((id: string) => setState((s) => removeStoreFile(s, id)), []);
  const removeAllSMSFiles = useCallback(() => {
    setState({ files: [], filter: initialSmsFilterState(), activeTab: null });
    setError(null);
  }, []);
  const updateSMSFileSourceName = useCallback(
    (id: string, name: string) => setState((s) => renameStoreFile(s, id, name)),
    [],
  );
  const setSMSFilterState = useCallback(
    (next: SmsFilterState | ((prev: SmsFilterState) => SmsFilterState)) =>
      setState((s) => ({ ...s, filter: typeof next === 'function' ? next(s.filter) : next })),
    [],
  );
  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const allSMSRecords = useMemo(() => flattenFileRecords(state.files), [state.files]);
  const globallyFilteredSMSRecords = useMemo(() => globallyFilteredSms(state.files, state.filter), [state.files, state.filter]);
  const filteredSMSRecords = useMemo(() => {
    const active = state.files.find((f) => f.id === state.activeTab);
    return active ? filterSmsRecords(active.records, state.filter) : globallyFilteredSMSRecords;
  }, [state.files, state.activeTab, state.filter, globallyFilteredSMSRecords]);
  const getUniqueSMSValues = useCallback((field: string) => uniqueFieldValues(allSMSRecords, field), [allSMSRecords]);

  const value = useMemo<SmsContextValue>(
    () => ({
      uploadedSMSFiles: state.files,
      addSMSFile,
      removeSMSFile,
      removeAllSMSFiles,
      updateSMSFileSourceName,
      allSMSRecords,
      globallyFilteredSMSRecords,
      filteredSMSRecords,
      smsFilterState: state.filter,
      setSMSFilterState,
      isLoading,
      setIsLoading,
      error,
      setError,
      getUniqueSMSValues,
      activeFileTabId: state.activeTab,
      setActiveFileTabId,
    }),
    [
      state, addSMSFile, removeSMSFile, removeAllSMSFiles, updateSMSFileSourceName, allSMSRecords,
      globallyFilteredSMSRecords, filteredSMSRecords, setSMSFilterState, isLoading, error, getUniqueSMSValues, setActiveFileTabId,
    ],
  );
  return <SMSContext.Provider value={value}>{children}</SMSContext.Provider>;
}

// SMS store: the SMS files loaded in this window (memory only) and the
// record lists derived from them for the SMS views.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { useFileStore, type FileStoreConfig } from '../records/useFileStore';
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

const SMS_STORE: FileStoreConfig<SmsRecord, SmsFilterState> = {
  initialFilter: initialSmsFilterState,
  filterFiles: globallyFilteredSms,
  filterRecords: filterSmsRecords,
};

export function SMSProvider({ children }: { children: ReactNode }) {
  const s = useFileStore(SMS_STORE);

  const value = useMemo<SmsContextValue>(
    () => ({
      uploadedSMSFiles: s.files,
      addSMSFile: s.addFile,
      removeSMSFile: s.removeFile,
      removeAllSMSFiles: s.removeAllFiles,
      updateSMSFileSourceName: s.updateFileSourceName,
      allSMSRecords: s.allRecords,
      globallyFilteredSMSRecords: s.globallyFilteredRecords,
      filteredSMSRecords: s.filteredRecords,
      smsFilterState: s.filterState,
      setSMSFilterState: s.setFilterState,
      isLoading: s.isLoading,
      setIsLoading: s.setIsLoading,
      error: s.error,
      setError: s.setError,
      getUniqueSMSValues: s.getUniqueValues,
      activeFileTabId: s.activeFileTabId,
      setActiveFileTabId: s.setActiveFileTabId,
    }),
    [s],
  );
  return <SMSContext.Provider value={value}>{children}</SMSContext.Provider>;
}

// IPDR store: the IPDR files loaded in this window (memory only) and the
// record lists derived from them for the IPDR views.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { useFileStore, type FileStoreConfig } from '../records/useFileStore';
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

const IPDR_STORE: FileStoreConfig<IpdrRecord, IpdrFilterState> = {
  initialFilter: initialIpdrFilterState,
  filterFiles: globallyFilteredIpdr,
  filterRecords: filterIpdrRecords,
  onAdd: (file: IpdrFile) => warmSearchTexts(file.records),
};

export function IPDRProvider({ children }: { children: ReactNode }) {
  const s = useFileStore(IPDR_STORE);

  const value = useMemo<IpdrContextValue>(
    () => ({
      uploadedIPDRFiles: s.files,
      addIPDRFile: s.addFile,
      removeIPDRFile: s.removeFile,
      removeAllIPDRFiles: s.removeAllFiles,
      updateIPDRFileSourceName: s.updateFileSourceName,
      allIPDRRecords: s.allRecords,
      globallyFilteredIPDRRecords: s.globallyFilteredRecords,
      filteredIPDRRecords: s.filteredRecords,
      ipdrFilterState: s.filterState,
      setIPDRFilterState: s.setFilterState,
      isLoading: s.isLoading,
      setIsLoading: s.setIsLoading,
      error: s.error,
      setError: s.setError,
      getUniqueIPDRValues: s.getUniqueValues,
      activeFileTabId: s.activeFileTabId,
      setActiveFileTabId: s.setActiveFileTabId,
    }),
    [s],
  );
  return <IPDRContext.Provider value={value}>{children}</IPDRContext.Provider>;
}

// The Nagad, bKash and Roket statement stores. All three share one shape
// (useStatementStore); each offers it under its operator's member names.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import type { BkashRecord, NagadRecord, RoketRecord, StatementDateRange, StatementFilterState } from './statementRecords';
import { initialBkashFilterState, initialNagadFilterState, initialRoketFilterState } from './statementRecords';
import { bkashTimeText, filterBkashRecords, filterNagadRecords, filterRoketRecords, nagadTimeText, roketTimeText } from './statementFilters';
import { useStatementStore, type StatementStore } from './useStatementStore';

type SetFilter = StatementStore<object>['setFilterState'];
interface Common {
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
}

export interface NagadContextValue extends Common {
  uploadedNagadFiles: UploadedDataFile<NagadRecord>[];
  addNagadFile: (file: UploadedDataFile<NagadRecord>) => void;
  removeNagadFile: (id: string) => void;
  removeAllNagadFiles: () => void;
  updateNagadFileSourceName: (id: string, name: string) => void;
  allNagadRecords: NagadRecord[];
  globallyFilteredNagadRecords: NagadRecord[];
  filteredNagadRecords: NagadRecord[];
  nagadDateRange: StatementDateRange | null;
  nagadFilterState: StatementFilterState;
  setNagadFilterState: SetFilter;
  getUniqueNagadValues: (field: string) => string[];
}

export interface BkashContextValue extends Common {
  uploadedBkashFiles: UploadedDataFile<BkashRecord>[];
  addBkashFile: (file: UploadedDataFile<BkashRecord>) => void;
  removeBkashFile: (id: string) => void;
  removeAllBkashFiles: () => void;
  updateBkashFileSourceName: (id: string, name: string) => void;
  allBkashRecords: BkashRecord[];
  globallyFilteredBkashRecords: BkashRecord[];
  filteredBkashRecords: BkashRecord[];
  bkashDateRange: StatementDateRange | null;
  bkashFilterState: StatementFilterState;
  setBkashFilterState: SetFilter;
  getUniqueBkashValues: (field: string) => string[];
}

export interface RoketContextValue extends Common {
  uploadedRoketFiles: UploadedDataFile<RoketRecord>[];
  addRoketFile: (file: UploadedDataFile<RoketRecord>) => void;
  removeRoketFile: (id: string) => void;
  removeAllRoketFiles: () => void;
  updateRoketFileSourceName: (id: string, name: string) => void;
  allRoketRecords: RoketRecord[];
  filteredRoketRecords: RoketRecord[];
  roketDateRange: StatementDateRange | null;
  roketFilterState: StatementFilterState;
  setRoketFilterState: SetFilter;
  getUniqueRoketValues: (field: string) => string[];
}

const NagadContext = createContext<NagadContextValue | null>(null);
const BkashContext = createContext<BkashContextValue | null>(null);
const RoketContext = createContext<RoketContextValue | null>(null);

export function useNagadContext(): NagadContextValue {
  const v = useContext(NagadContext);
  if (!v) throw new Error('useNagadContext must be used within a NagadProvider');
  return v;
}
export function useBkashContext(): BkashContextValue {
  const v = useContext(BkashContext);
  if (!v) throw new Error('useBkashContext must be used within a BkashProvider');
  return v;
}
export function useRoketContext(): RoketContextValue {
  const v = useContext(RoketContext);
  if (!v) throw new Error('useRoketContext must be used within a RoketProvider');
  return v;
}

function common(s: StatementStore<object>): Common {
  return {
    isLoading: s.isLoading, setIsLoading: s.setIsLoading, error: s.error, setError: s.setError,
    activeFileTabId: s.activeFileTabId, setActiveFileTabId: s.setActiveFileTabId,
  };
}

const NAGAD_CONFIG = { initialFilter: initialNagadFilterState, timeOf: nagadTimeText, filter: filterNagadRecords };
const BKASH_CONFIG = { initialFilter: initialBkashFilterState, timeOf: bkashTimeText, filter: filterBkashRecords };
const ROKET_CONFIG = { initialFilter: initialRoketFilterState, timeOf: roketTimeText, filter: filterRoketRecords };

export function NagadProvider({ children }: { children: ReactNode }) {
  const s = useStatementStore<NagadRecord>(NAGAD_CONFIG);
  const value = useMemo<NagadContextValue>(() => ({
    ...common(s as unknown as StatementStore<object>),
    uploadedNagadFiles: s.files, addNagadFile: s.addFile, removeNagadFile: s.removeFile, removeAllNagadFiles: s.removeAllFiles,
    updateNagadFileSourceName: s.updateFileSourceName, allNagadRecords: s.allRecords,
    globallyFilteredNagadRecords: s.globallyFilteredRecords, filteredNagadRecords: s.filteredRecords,
    nagadDateRange: s.dateRange, nagadFilterState: s.filterState, setNagadFilterState: s.setFilterState,
    getUniqueNagadValues: s.getUniqueValues,
  }), [s]);
  return <NagadContext.Provider value={value}>{children}</NagadContext.Provider>;
}

export function BkashProvider({ children }: { children: ReactNode }) {
  const s = useStatementStore<BkashRecord>(BKASH_CONFIG);
  const value = useMemo<BkashContextValue>(() => ({
    ...common(s as unknown as StatementStore<object>),
    uploadedBkashFiles: s.files, addBkashFile: s.addFile, removeBkashFile: s.removeFile, removeAllBkashFiles: s.removeAllFiles,
    updateBkashFileSourceName: s.updateFileSourceName, allBkashRecords: s.allRecords,
    globallyFilteredBkashRecords: s.globallyFilteredRecords, filteredBkashRecords: s.filteredRecords,
    bkashDateRange: s.dateRange, bkashFilterState: s.filterState, setBkashFilterState: s.setFilterState,
    getUniqueBkashValues: s.getUniqueValues,
  }), [s]);
  return <BkashContext.Provider value={value}>{children}</BkashContext.Provider>;
}

export function RoketProvider({ children }: { children: ReactNode }) {
  const s = useStatementStore<RoketRecord>(ROKET_CONFIG);
  const value = useMemo<RoketContextValue>(() => ({
    ...common(s as unknown as StatementStore<object>),
    uploadedRoketFiles: s.files, addRoketFile: s.addFile, removeRoketFile: s.removeFile, removeAllRoketFiles: s.removeAllFiles,
    updateRoketFileSourceName: s.updateFileSourceName, allRoketRecords: s.allRecords, filteredRoketRecords: s.filteredRecords,
    roketDateRange: s.dateRange, roketFilterState: s.filterState, setRoketFilterState: s.setFilterState,
    getUniqueRoketValues: s.getUniqueValues,
  }), [s]);
  return <RoketContext.Provider value={value}>{children}</RoketContext.Provider>;
}

// VoIP store: the IP-telephony call logs the investigator loads, and the
// filtered calls, statistics, call graph and per-IP profiles drawn from them.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { useFileStore, type FileStoreConfig } from '../records/useFileStore';
import { initialVoipFilterState, type VoipFile, type VoipFilterState, type VoipRecord } from './voipRecord';
import {
  buildVoipGraphData,
  buildVoipIpProfiles,
  computeVoipDashboardStats,
  filterVoipRecords,
  type VoipDashboardStats,
  type VoipGraphData,
  type VoipIpProfile,
} from './voipFilters';

export interface VoipContextValue {
  uploadedVoIPFiles: VoipFile[];
  addVoIPFile: (file: VoipFile) => void;
  removeVoIPFile: (id: string) => void;
  removeAllVoIPFiles: () => void;
  updateVoIPFileSourceName: (id: string, name: string) => void;
  allVoIPRecords: VoipRecord[];
  filteredVoIPRecords: VoipRecord[];
  voipFilterState: VoipFilterState;
  setVoIPFilterState: (next: VoipFilterState | ((prev: VoipFilterState) => VoipFilterState)) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueVoIPValues: (field: string) => string[];
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
  voipDashboardStats: VoipDashboardStats;
  voipGraphData: VoipGraphData;
  voipIpProfiles: Map<string, VoipIpProfile>;
}

const VoIPContext = createContext<VoipContextValue | null>(null);

export function useVoIPContext(): VoipContextValue {
  const v = useContext(VoIPContext);
  if (!v) throw new Error('useVoIPContext must be used within a VoIPProvider');
  return v;
}

const VOIP_STORE: FileStoreConfig<VoipRecord, VoipFilterState> = {
  initialFilter: initialVoipFilterState,
  filterFiles: filterVoipRecords,
};

export function VoIPProvider({ children }: { children: ReactNode }) {
  const s = useFileStore(VOIP_STORE);
  const { allRecords: allVoIPRecords, filteredRecords: filteredVoIPRecords } = s;
  const voipDashboardStats = useMemo(() => computeVoipDashboardStats(filteredVoIPRecords), [filteredVoIPRecords]);
  const voipGraphData = useMemo(() => buildVoipGraphData(filteredVoIPRecords), [filteredVoIPRecords]);
  const voipIpProfiles = useMemo(() => buildVoipIpProfiles(allVoIPRecords), [allVoIPRecords]);

  const value = useMemo<VoipContextValue>(
    () => ({
      uploadedVoIPFiles: s.files, addVoIPFile: s.addFile, removeVoIPFile: s.removeFile, removeAllVoIPFiles: s.removeAllFiles,
      updateVoIPFileSourceName: s.updateFileSourceName, allVoIPRecords, filteredVoIPRecords, voipFilterState: s.filterState,
      setVoIPFilterState: s.setFilterState, isLoading: s.isLoading, setIsLoading: s.setIsLoading, error: s.error, setError: s.setError,
      getUniqueVoIPValues: s.getUniqueValues, activeFileTabId: s.activeFileTabId, setActiveFileTabId: s.setActiveFileTabId,
      voipDashboardStats, voipGraphData, voipIpProfiles,
    }),
    [s, allVoIPRecords, filteredVoIPRecords, voipDashboardStats, voipGraphData, voipIpProfiles],
  );
  return <VoIPContext.Provider value={value}>{children}</VoIPContext.Provider>;
}

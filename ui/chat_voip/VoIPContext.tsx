// VoIP store: the IP-telephony call logs the investigator loads, and the
// filtered calls, statistics, call graph and per-IP profiles drawn from them.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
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

interface State {
  files: VoipFile[];
  filter: VoipFilterState;
  activeTab: string | null;
}

export function VoIPProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<State>(() => ({ files: [], filter: initialVoipFilterState(), activeTab: null }));
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const addVoIPFile = useCallback((file: VoipFile) => {
    setState((s) => ({
      files: [...s.files, file],
      filter: s.filter.selectedFileIds.includes(file.id) ? s.filter : { ...s.filter, selectedFileIds: [...s.filter.selectedFileIds, file.id] },
      activeTab: s.files.length === 0 ? file.id : s.activeTab,
    }));
  }, []);
  const removeVoIPFile = useCallback((id: string) => {
    setState((s) => ({
      files: s.files.filter((f) => f.id !== id),
      filter: { ...s.filter, selectedFileIds: s.filter.selectedFileIds.filter((x) => x !== id) },
      activeTab: s.activeTab === id ? null : s.activeTab,
    }));
  }, []);
  const removeAllVoIPFiles = useCallback(() => {
    setState({ files: [], filter: initialVoipFilterState(), activeTab: null });
    setError(null);
  }, []);
  const updateVoIPFileSourceName = useCallback((id: string, name: string) => {
    setState((s) => ({ ...s, files: s.files.map((f) => (f.id === id ? { ...f, sourceName: name } : f)) }));
  }, []);
  const setVoIPFilterState = useCallback((next: VoipFilterState | ((prev: VoipFilterState) => VoipFilterState)) => {
    setState((s) => ({ ...s, filter: typeof next === 'function' ? next(s.filter) : next }));
  }, []);
  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const { files, filter, activeTab } = state;
  const allVoIPRecords = useMemo(() => files.flatMap((f) => f.records), [files]);
  const filteredVoIPRecords = useMemo(() => filterVoipRecords(files, filter), [files, filter]);
  const voipDashboardStats = useMemo(() => computeVoipDashboardStats(filteredVoIPRecords), [filteredVoIPRecords]);
  const voipGraphData = useMemo(() => buildVoipGraphData(filteredVoIPRecords), [filteredVoIPRecords]);
  const voipIpProfiles = useMemo(() => buildVoipIpProfiles(allVoIPRecords), [allVoIPRecords]);
  const getUniqueVoIPValues = useCallback(
    (field: string) => {
      const set = new Set<string>();
      for (const r of allVoIPRecords) {
        const v = (r as unknown as Record<string, unknown>)[field];
        if (v !== undefined && v !== null) set.add(String(v));
      }
      // Code-unit order.
      return [...set].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    },
    [allVoIPRecords],
  );

  const value = useMemo<VoipContextValue>(
    () => ({
      uploadedVoIPFiles: files, addVoIPFile, removeVoIPFile, removeAllVoIPFiles, updateVoIPFileSourceName, allVoIPRecords,
      filteredVoIPRecords, voipFilterState: filter, setVoIPFilterState, isLoading, setIsLoading, error, setError,
      getUniqueVoIPValues, activeFileTabId: activeTab, setActiveFileTabId, voipDashboardStats, voipGraphData, voipIpProfiles,
    }),
    [files, addVoIPFile, removeVoIPFile, removeAllVoIPFiles, updateVoIPFileSourceName, allVoIPRecords, filteredVoIPRecords, filter,
      setVoIPFilterState, isLoading, error, getUniqueVoIPValues, activeTab, setActiveFileTabId, voipDashboardStats, voipGraphData, voipIpProfiles],
  );
  return <VoIPContext.Provider value={value}>{children}</VoIPContext.Provider>;
}

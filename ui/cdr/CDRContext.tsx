// CDR store: every loaded call detail record file, the global filter, and
// the lists derived from them. Records are kept as imported; tower placement
// is applied in the derived lists, so they follow every tower-list change.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { useLACContext } from '../location/LACContext';
import type { WhatsAppFile, WhatsAppMessage } from '../chat_voip/whatsAppRecords';
import type { CdrRecord } from './cdrRecord';
import {
  allEnrichedRecords,
  filesToAnalyzeOf,
  filterCdrRecords,
  freshCdrFilterState,
  type CdrFile,
  type CdrFilterState,
} from './cdrFilters';

export interface CdrContextValue {
  uploadedFiles: CdrFile[];
  addFile: (file: CdrFile) => void;
  removeFile: (id: string) => void;
  removeAllCDRFiles: () => void;
  updateFileSourceName: (id: string, name: string) => void;
  removeRecordsByIds: (ids: Iterable<string>) => void;
  allRecords: CdrRecord[];
  filesToAnalyze: CdrFile[];
  globallyFilteredRecords: CdrRecord[];
  filterState: CdrFilterState;
  setFilterState: (next: CdrFilterState | ((prev: CdrFilterState) => CdrFilterState)) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueValues: (field: string) => string[];
  whatsappFiles: WhatsAppFile[];
  addWhatsAppFile: (file: WhatsAppFile) => void;
  removeWhatsAppFile: (id: string) => void;
  updateWhatsAppFileSourceName: (id: string, name: string) => void;
  updateWhatsAppFileMessages: (id: string, messages: WhatsAppMessage[], rawText?: string) => void;
}

const CDRContext = createContext<CdrContextValue | null>(null);

export function useCDRContext(): CdrContextValue {
  const value = useContext(CDRContext);
  if (!value) throw new Error('useCDRContext must be used within a CDRProvider');
  return value;
}

interface FilesState {
  files: CdrFile[];
  filter: CdrFilterState;
  activeTab: string | null;
}

export function CDRProvider({ children }: { children: ReactNode }) {
  const { towerDatabase, getTowerInfo } = useLACContext();
  const towerCount = towerDatabase.length;

  const [state, setState] = useState<FilesState>({ files: [], filter: freshCdrFilterState(), activeTab: null });
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [whatsappFiles, setWhatsappFiles] = useState<WhatsAppFile[]>([]);

  const addFile = useCallback((file: CdrFile) => {
    setState((s) => {
      const files = [...s.files, file];
      if (s.filter.selectedFileIds.length === 0) {
        return { files, filter: { ...s.filter, selectedFileIds: [file.id] }, activeTab: file.id };
      }
      const ids = s.filter.selectedFileIds.includes(file.id)
        ? s.filter.selectedFileIds
        : [...s.filter.selectedFileIds, file.id];
      return { ...s, files, filter: { ...s.filter, selectedFileIds: ids } };
    });
  }, []);

  const removeFile = useCallback((id: string) => {
    setState((s) => {
      const files = s.files.filter((f) => f.id !== id);
      const selectedFileIds = s.filter.selectedFileIds.filter((x) => x !== id);
      let activeTab = s.activeTab;
      if (activeTab === id) {
        const selected = new Set(selectedFileIds);
        activeTab = files.find((f) => selected.has(f.id))?.id ?? files[0]?.id ?? null;
      }
      return { files, filter: { ...s.filter, selectedFileIds }, activeTab };
    });
  }, []);

  const removeAllCDRFiles = useCallback(() => {
    setState({ files: [], filter: freshCdrFilterState(), activeTab: null });
    setError(null);
  }, []);

  const updateFileSourceName = useCallback((id: string, name: string) => {
    setState((s) => ({ ...s, files: s.files.map((f) => (f.id === id ? { ...f, sourceName: name } : f)) }));
  }, []);

  const removeRecordsByIds = useCallback((ids: Iterable<string>) => {
    const drop = new Set(ids);
    if (drop.size === 0) return;
    setState((s) => {
      let changed = false;
      const files: CdrFile[] = [];
      for (const f of s.files) {
        const kept = f.records.filter((r) => !drop.has(r.id));
        if (kept.length === f.records.length) {
          files.push(f);
          continue;
        }
        changed = true;
        if (kept.length > 0) files.push({ ...f, records: kept });
      }
      return changed ? { ...s, files } : s;
    });
  }, []);

  const setFilterState = useCallback(
    (next: CdrFilterState | ((prev: CdrFilterState) => CdrFilterState)) =>
      setState((s) => ({ ...s, filter: typeof next === 'function' ? next(s.filter) : next })),
    [],
  );
  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  const allRecords = useMemo(
    () => allEnrichedRecords(state.files, getTowerInfo, towerCount),
    [state.files, getTowerInfo, towerCount],
  );
  const filesToAnalyze = useMemo(
    () => filesToAnalyzeOf(state.files, state.filter.selectedFileIds),
    [state.files, state.filter.selectedFileIds],
  );
  const globallyFilteredRecords = useMemo(
    () => filterCdrRecords(state.files, state.filter, getTowerInfo, towerCount),
    [state.files, state.filter, getTowerInfo, towerCount],
  );

  const getUniqueValues = useCallback(
    (field: string) => {
      const seen = new Set<string>();
      for (const r of allRecords) {
        const v = (r as Record<string, unknown>)[field];
        if (v !== undefined && v !== null) seen.add(String(v));
      }
      return [...seen].sort();
    },
    [allRecords],
  );

  const addWhatsAppFile = useCallback((file: WhatsAppFile) => setWhatsappFiles((l) => [...l, file]), []);
  const removeWhatsAppFile = useCallback((id: string) => setWhatsappFiles((l) => l.filter((f) => f.id !== id)), []);
  const updateWhatsAppFileSourceName = useCallback(
    (id: string, name: string) => setWhatsappFiles((l) => l.map((f) => (f.id === id ? { ...f, sourceName: name } : f))),
    [],
  );
  const updateWhatsAppFileMessages = useCallback(
    (id: string, messages: WhatsAppMessage[], rawText?: string) =>
      setWhatsappFiles((l) =>
        l.map((f) => (f.id === id ? { ...f, messages, rawText: rawText === undefined ? f.rawText : rawText } : f)),
      ),
    [],
  );

  const value = useMemo<CdrContextValue>(
    () => ({
      uploadedFiles: state.files,
      addFile,
      removeFile,
      removeAllCDRFiles,
      updateFileSourceName,
      removeRecordsByIds,
      allRecords,
      filesToAnalyze,
      globallyFilteredRecords,
      filterState: state.filter,
      setFilterState,
      activeFileTabId: state.activeTab,
      setActiveFileTabId,
      isLoading,
      setIsLoading,
      error,
      setError,
      getUniqueValues,
      whatsappFiles,
      addWhatsAppFile,
      removeWhatsAppFile,
      updateWhatsAppFileSourceName,
      updateWhatsAppFileMessages,
    }),
    [
      state, addFile, removeFile, removeAllCDRFiles, updateFileSourceName, removeRecordsByIds, allRecords,
      filesToAnalyze, globallyFilteredRecords, setFilterState, setActiveFileTabId, isLoading, error,
      getUniqueValues, whatsappFiles, addWhatsAppFile, removeWhatsAppFile, updateWhatsAppFileSourceName,
      updateWhatsAppFileMessages,
    ],
  );

  return <CDRContext.Provider value={value}>{children}</CDRContext.Provider>;
}

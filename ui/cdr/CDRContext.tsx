// CDR store: every loaded call detail record file, the global filter, and
// the lists derived from them. Records are kept as imported; tower placement
// is applied in the derived lists, so they follow every tower-list change.
// The graph-view state is a store of its own (CdrGraphViewContext), mounted
// inside this one, and the WhatsApp chats live in the chat subsystem's store.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTowerList, type TowerListValue } from '../towers/TowerListContext';
import type { CdrRecord } from './cdrRecord';
import {
  allEnrichedRecords,
  filesToAnalyzeOf,
  filePlacedOn,
  filesPlacedOn,
  filterCdrRecordsTimed,
  listFilesSliced,
  listMadeAhead,
  placeFilesSliced,
  prepareCdrSearch,
  freshCdrFilterState,
  type CdrFile,
  type CdrFilterState,
  type UnplacedFiles,
} from './cdrFilters';
import { createCdrAnalytics, type CdrAnalytics, type CdrDerivedAnalytics } from './cdrAnalytics';
import { CdrGraphViewProvider } from './CdrGraphViewContext';
import { removeStoreFile, renameStoreFile } from '../records/fileStoreState';
import { removeRecordsFromFiles } from './removeRecords';
import { fieldReader } from './towerEnrichment';
import { everyTenthSecond, messageTurn } from '../base/slicedWork';

/** How long after a change of records or towers the search texts start being built. */
const SEARCH_PREPARE_DELAY_MS = 1500;
/**
 * Stores of up to this many records are placed on a new tower list at once;
 * larger ones in slices, the lists staying on the previous list meanwhile
 * (and a file added to a larger store is listed as imported until it is placed).
 */
export const PLACE_SYNC_LIMIT = 50_000;
const NONE_WAITING: UnplacedFiles = new Set();
/**
 * Stores of up to this many records are filtered at once; a larger store's
 * list is made in slices, the previous list standing in meanwhile.
 */
const LIST_SYNC_LIMIT = 50_000;
/** The longest stretch of a large store's filtered list made at once before the window gets a turn. */
const LIST_SLICE_MS = 10;

export interface CdrContextValue extends CdrDerivedAnalytics {
  uploadedFiles: CdrFile[];
  addFile: (file: CdrFile) => void;
  removeFile: (id: string) => void;
  removeAllCDRFiles: () => void;
  updateFileSourceName: (id: string, name: string) => void;
  removeRecordsByIds: (ids: Iterable<string>) => void;
  allRecords: readonly CdrRecord[];
  filesToAnalyze: CdrFile[];
  globallyFilteredRecords: readonly CdrRecord[];
  filterState: CdrFilterState;
  setFilterState: (next: CdrFilterState | ((prev: CdrFilterState) => CdrFilterState)) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueValues: (field: string) => string[];
  /** The analyses of the filtered records with their sliced runs (views read them through useCdrAnalysis). */
  cdrAnalytics: CdrAnalytics;
  /**
   * Share (0 to 1) placed so far of a large store on a new tower list, or of
   * a file just added to a large store; null when the lists are all placed.
   */
  towerPlacementProgress: number | null;
  /**
   * Share (0 to 1) made so far of a large store's filtered list after a
   * change of its files or filter (the lists and analyses stay the previous
   * ones meanwhile); null when they are the filter's.
   */
  cdrListProgress: number | null;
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

interface TowerVersion {
  lookup: (lac: unknown, ci: unknown) => ReturnType<TowerListValue['getTowerInfo']>;
  towerCount: number;
}

export function CDRProvider({ children, placeSyncLimit = PLACE_SYNC_LIMIT, listSyncLimit = LIST_SYNC_LIMIT }: {
  children: ReactNode;
  placeSyncLimit?: number;
  listSyncLimit?: number;
}) {
  const lac = useTowerList();
  const towerCount = lac.towerDatabase.length;

  const [state, setState] = useState<FilesState>({ files: [], filter: freshCdrFilterState(), activeTab: null });
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The graph-view store below sets this to its reset.
  const resetGraphView = useRef<() => void>(() => {});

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
    setState((s) => removeStoreFile(s, id));
  }, []);

  const removeAllCDRFiles = useCallback(() => {
    setState({ files: [], filter: freshCdrFilterState(), activeTab: null });
    setError(null);
    resetGraphView.current();
  }, []);

  const updateFileSourceName = useCallback((id: string, name: string) => {
    setState((s) => renameStoreFile(s, id, name));
  }, []);

  const removeRecordsByIds = useCallback((ids: Iterable<string>) => {
    const drop = new Set(ids);
    if (drop.size === 0) return;
    setState((s) => {
      const files = removeRecordsFromFiles(s.files, drop);
      return files === s.files ? s : { ...s, files };
    });
  }, []);

  const setFilterState = useCallback(
    (next: CdrFilterState | ((prev: CdrFilterState) => CdrFilterState)) =>
      setState((s) => ({ ...s, filter: typeof next === 'function' ? next(s.filter) : next })),
    [],
  );
  const setActiveFileTabId = useCallback((id: string | null) => setState((s) => ({ ...s, activeTab: id })), []);

  // The tower list the derived lists are placed on: the current one, except
  // while a large store is being placed on a new list in slices.
  const [shown, setShown] = useState<TowerVersion>({ lookup: lac.getTowerInfo, towerCount });
  const [placementProgress, setPlacementProgress] = useState<number | null>(null);
  const recordCount = useMemo(() => state.files.reduce((n, f) => n + f.records.length, 0), [state.files]);
  const isCurrent = shown.lookup === lac.getTowerInfo && shown.towerCount === towerCount;
  const atOnce = isCurrent || recordCount <= placeSyncLimit || filesPlacedOn(state.files, lac.getTowerInfo, towerCount);
  const getTowerInfo = atOnce ? lac.getTowerInfo : shown.lookup;
  const placedCount = atOnce ? towerCount : shown.towerCount;
  // The filter state the lists made ahead in the background are made for (the latest).
  const filterNow = useRef(state.filter);
  useEffect(() => {
    filterNow.current = state.filter;
  }, [state.filter]);
  useEffect(() => {
    if (isCurrent) return;
    const next = { lookup: lac.getTowerInfo, towerCount };
    if (atOnce) {
      setShown(next);
      setPlacementProgress(null);
      return;
    }
    const abort = new AbortController();
    setPlacementProgress(0);
    const onProgress = (share: number) => {
      if (!abort.signal.aborted) setPlacementProgress(share);
    };
    const files = state.files;
    void (async () => {
      const done = await placeFilesSliced(files, next.lookup, next.towerCount, abort.signal, onProgress);
      // A run that finished before a newer change cancelled it must not show its list.
      if (!done || abort.signal.aborted) return;
      // The filtered list on the new towers, made in slices too, so the switch finds it ready.
      await listFilesSliced(files, filterNow.current, next.lookup, next.towerCount, abort.signal);
      if (abort.signal.aborted) return;
      setShown(next);
      setPlacementProgress(null);
    })();
    return () => abort.abort();
  }, [isCurrent, atOnce, state.files, lac.getTowerInfo, towerCount]);

  // In a large store, files not yet placed on the shown list (a file just
  // added) are placed in the background and listed as imported meanwhile.
  const [placedTick, setPlacedTick] = useState(0);
  const [waitingProgress, setWaitingProgress] = useState<number | null>(null);
  const waiting = useMemo<UnplacedFiles>(() => {
    if (recordCount <= placeSyncLimit || placedCount === 0) return NONE_WAITING;
    const open = state.files.filter((f) => !filePlacedOn(f.records, getTowerInfo, placedCount)).map((f) => f.records);
    return open.length ? new Set(open) : NONE_WAITING;
    // placedTick: a background placement finished, so the files are ready.
  }, [state.files, getTowerInfo, placedCount, recordCount, placeSyncLimit, placedTick]);
  useEffect(() => {
    if (waiting.size === 0) {
      setWaitingProgress(null);
      return;
    }
    const abort = new AbortController();
    setWaitingProgress(0);
    const files = state.files.filter((f) => waiting.has(f.records));
    const onProgress = (share: number) => {
      if (!abort.signal.aborted) setWaitingProgress(share);
    };
    const all = state.files;
    void (async () => {
      const done = await placeFilesSliced(files, getTowerInfo, placedCount, abort.signal, onProgress);
      if (!done || abort.signal.aborted) return;
      await listFilesSliced(all, filterNow.current, getTowerInfo, placedCount, abort.signal);
      if (!abort.signal.aborted) setPlacedTick((t) => t + 1);
    })();
    return () => abort.abort();
  }, [waiting, state.files, getTowerInfo, placedCount]);

  // Every placed record in one list, made when a view first asks for it.
  const allRecordsOnce = useMemo(() => {
    let list: readonly CdrRecord[] | null = null;
    return () => (list ??= allEnrichedRecords(state.files, getTowerInfo, placedCount, waiting));
  }, [state.files, getTowerInfo, placedCount, waiting]);
  const filesToAnalyze = useMemo(
    () => filesToAnalyzeOf(state.files, state.filter.selectedFileIds),
    [state.files, state.filter.selectedFileIds],
  );
  // Search texts of the placed records, built in the background a moment
  // after the records or the towers change, so the first search is quick.
  useEffect(() => {
    if (state.files.length === 0) return;
    const abort = new AbortController();
    const timer = setTimeout(
      () => void prepareCdrSearch(state.files, getTowerInfo, placedCount, abort.signal, undefined, waiting),
      SEARCH_PREPARE_DELAY_MS,
    );
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [state.files, getTowerInfo, placedCount, waiting]);

  // A store of up to `listSyncLimit` records is filtered at once. A larger
  // one's list is made in slices (below) while the list shown last, with
  // its analyses, stands in; the render after takes the list once made.
  const listAtOnce = recordCount <= listSyncLimit || listMadeAhead(state.files, state.filter, getTowerInfo, placedCount, waiting);
  const made = useMemo(
    () =>
      listAtOnce
        ? {
            files: state.files, filter: state.filter, lookup: getTowerInfo, towerCount: placedCount, waiting, filesToAnalyze,
            filtered: filterCdrRecordsTimed(state.files, state.filter, getTowerInfo, placedCount, waiting),
          }
        : null,
    [listAtOnce, state.files, state.filter, getTowerInfo, placedCount, waiting, filesToAnalyze],
  );
  const lastMade = useRef(made!);
  if (made) lastMade.current = made;
  const shownList = lastMade.current;
  const listPending = shownList.files !== state.files || shownList.filter !== state.filter || shownList.lookup !== getTowerInfo ||
    shownList.towerCount !== placedCount || shownList.waiting !== waiting;
  const [listShare, setListShare] = useState(0);
  const [listsMade, setListsMade] = useState(0);
  useEffect(() => {
    if (!listPending) return;
    const abort = new AbortController();
    const { signal } = abort;
    setListShare(0);
    listFilesSliced(state.files, state.filter, getTowerInfo, placedCount, signal, LIST_SLICE_MS, {
      unplaced: waiting,
      placeAtOnce: true,
      turn: messageTurn,
      onProgress: everyTenthSecond((f) => setListShare(Math.floor(f * 100) / 100)),
    }).then(
      (done) => {
        if (done && !signal.aborted) setListsMade((v) => v + 1);
      },
      (err) => {
        if (signal.aborted) return;
        console.error('CDR records could not be filtered:', err);
        setError(`The records could not be filtered: ${err instanceof Error ? err.message : String(err)}`);
      },
    );
    return () => abort.abort();
    // listsMade: a list made here and taken over by another made ahead meanwhile is made again.
  }, [listPending, state.files, state.filter, getTowerInfo, placedCount, waiting, listsMade]);

  const filtered = shownList.filtered;
  const globallyFilteredRecords = filtered.records;
  const analytics = useMemo(
    () => createCdrAnalytics({ records: filtered.records, times: filtered.times, filesToAnalyze: shownList.filesToAnalyze, lookup: shownList.lookup, towerCount: shownList.towerCount }),
    [filtered, shownList],
  );
  const getUniqueValues = useCallback(
    (field: string) => {
      const seen = new Set<string>();
      // Read through the placement: no placed record is made for it.
      const all = allRecordsOnce();
      const read = fieldReader(all, field);
      for (let i = 0; i < all.length; i++) {
        const v = read(i);
        if (v !== undefined && v !== null) seen.add(String(v));
      }
      return [...seen].sort();
    },
    [allRecordsOnce],
  );

  const value = useMemo<CdrContextValue>(
    () => ({
      get linkAnalysisResults() {
        return analytics.linkAnalysisResults;
      },
      get cellTowerAnalytics() {
        return analytics.cellTowerAnalytics;
      },
      get deviceAnalyticsData() {
        return analytics.deviceAnalyticsData;
      },
      get simCardAnalytics() {
        return analytics.simCardAnalytics;
      },
      get conversationChainAnalytics() {
        return analytics.conversationChainAnalytics;
      },
      get locationTimelineData() {
        return analytics.locationTimelineData;
      },
      get behavioralFingerprints() {
        return analytics.behavioralFingerprints;
      },
      uploadedFiles: state.files,
      addFile,
      removeFile,
      removeAllCDRFiles,
      updateFileSourceName,
      removeRecordsByIds,
      get allRecords() {
        return allRecordsOnce();
      },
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
      cdrAnalytics: analytics,
      towerPlacementProgress: placementProgress ?? waitingProgress,
      cdrListProgress: listPending ? listShare : null,
    }),
    [
      state, addFile, removeFile, removeAllCDRFiles, updateFileSourceName, removeRecordsByIds, allRecordsOnce,
      filesToAnalyze, globallyFilteredRecords, setFilterState, setActiveFileTabId, isLoading, error,
      getUniqueValues, analytics, placementProgress, waitingProgress, listPending, listShare,
    ],
  );

  return (
    <CDRContext.Provider value={value}>
      <CdrGraphViewProvider filtered={filtered} filesToAnalyze={shownList.filesToAnalyze} resetRef={resetGraphView}>
        {children}
      </CdrGraphViewProvider>
    </CDRContext.Provider>
  );
}

// LAC/cell store: the location dumps the investigator loads, and the tower
// database that places them and every CDR on a cell site. It is the
// outermost store, so the CDR store reads the towers from here (through ui/towers).
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useFileStore, type AutoBounds, type FileStoreConfig } from '../records/useFileStore';
import { abortableTurn, type TowerRecord } from '../towers/towerDatabase';
import { loadTowerDatabaseInBackground, type IndexedTowers } from '../towers/towerLoadClient';
import { buildTowerIndex, buildTowerIndexSliced, lookupTower, type TowerIndex } from '../towers/towerIndex';
import { TowerListContext, type TowerListValue } from '../towers/TowerListContext';
import type { TowerList } from '../towers/towerList';
import { computeLacFilesDateRange, lacAllRecords, LacListMaker, noteLacTowerIndex } from './lacFilter';
import { everyTenthSecond, messageTurn, runSliced } from '../base/slicedWork';
import {
  initialLacFilterState,
  type LacDateRange,
  type LacFile,
  type LacFilterState,
  type LacRecord,
} from './lacRecord';

export const AUTO_TOWER_LOAD_DELAY_MS = 500;

/** Up to this many towers the index is built at once (tens of milliseconds); above it, in slices. */
export const TOWER_INDEX_SYNC_LIMIT = 50_000;

const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The longest stretch of a large store's list made at once before the window gets a turn. */
const LIST_SLICE_MS = 10;

export interface LacContextValue extends TowerListValue {
  uploadedLACFiles: LacFile[];
  addLACFile: (file: LacFile) => void;
  removeLACFile: (id: string) => void;
  removeAllLACFiles: () => void;
  updateLACFileSourceName: (id: string, name: string) => void;
  allLACRecords: LacRecord[];
  globallyFilteredLACRecords: LacRecord[];
  filteredLACRecords: LacRecord[];
  /**
   * Share (0 to 1) made so far of a large store's filtered list after a
   * change of its files, filter or towers (the lists stay the previous
   * ones meanwhile); null when the lists are the filter's.
   */
  lacListProgress: number | null;
  lacDateRange: LacDateRange | null;
  lacFilterState: LacFilterState;
  setLACFilterState: (next: LacFilterState | ((prev: LacFilterState) => LacFilterState)) => void;
  activeFileTabId: string | null;
  setActiveFileTabId: (id: string | null) => void;
  isLoading: boolean;
  setIsLoading: (loading: boolean) => void;
  error: string | null;
  setError: (error: string | null) => void;
  getUniqueLACValues: (field: string) => string[];
}

const LACContext = createContext<LacContextValue | null>(null);

export function useLACContext(): LacContextValue {
  const value = useContext(LACContext);
  if (!value) throw new Error('useLACContext must be used within a LACProvider');
  return value;
}

const freshFilter = (): LacFilterState => ({ ...initialLacFilterState, selectedFileIds: [] });

const lacDates = {
  // From each file's time column: no record is read again.
  range: (files: readonly LacFile[]) => computeLacFilesDateRange(files),
  // A new date range fills whichever bound the filter lacks; bounds once set stay.
  fill: (filter: LacFilterState, auto: AutoBounds, range: LacDateRange | null) => {
    if (!range || (filter.dateFrom && filter.dateTo)) return { filter, auto };
    return { filter: { ...filter, dateFrom: filter.dateFrom || range.min, dateTo: filter.dateTo || range.max }, auto };
  },
};

export interface LACProviderProps {
  children: ReactNode;
  /**
   * Where the automatic load gets the towers (with their index, or without);
   * the embedded files by default. `signal` aborts when the provider unmounts.
   */
  towerLoader?: (signal: AbortSignal) => Promise<TowerRecord[] | IndexedTowers>;
}

const loadEmbeddedTowers = (signal: AbortSignal) => loadTowerDatabaseInBackground({ signal });

function logNoTowersLoaded(): void {
  console.error('❌ No Tower Database files loaded!');
  console.log('💡 Troubleshooting steps:');
  console.log('   1. Check that the JSON files are present in the tower-database folder');
  console.log('   2. Check that the names in manifest.json match the file names exactly');
  console.log('   3. Check that the files have the columns LAC, CI, Latitude and Longitude');
  console.log('   4. Look at the console above for the reason each file was skipped');
  console.log('   5. Try a manual reload from the tower table or map views');
}

export function LACProvider({ children, towerLoader = loadEmbeddedTowers }: LACProviderProps) {
  // The list and its index change together, so no consumer sees one without the other.
  const [towers, setTowers] = useState<{ list: TowerList; index: TowerIndex }>(() => ({ list: [], index: buildTowerIndex([]) }));
  const towerDatabase = towers.list;
  const towerIndex = towers.index;
  const [autoLoadAttempted, setAutoLoadAttempted] = useState(false);
  const [towersCleared, setTowersCleared] = useState(false);
  // Set once the automatic load started, or once the user cleared the list (which forgoes it).
  const autoLoadStarted = useRef(false);

  // Busy flag shared by the upload panel and the automatic tower load: each
  // piece of work holds it, and only the work that raised it lowers it.
  const busyHolders = useRef(new Set<unknown>());
  const [isLoading, setLoadingFlag] = useState(false);
  const hold = useCallback((holder: unknown, on: boolean) => {
    if (on) busyHolders.current.add(holder);
    else busyHolders.current.delete(holder);
    setLoadingFlag(busyHolders.current.size > 0);
  }, []);
  const panelHolder = useRef({});
  const setIsLoading = useCallback((loading: boolean) => hold(panelHolder.current, loading), [hold]);

  // Bumped on every replacement of the tower list, so a slow automatic load
  // (or a large list's index still being built) can tell that another list
  // arrived meanwhile.
  const towerListVersion = useRef(0);
  // The work this provider starts (the automatic load, an index built in
  // slices) ends with it: unmounting aborts this controller's signal.
  const lifetime = useRef(new AbortController());
  /**
   * Makes `list` the tower list once its index is built: at once for a small
   * list, in slices (holding the busy flag) for a large one; an index built
   * elsewhere (on the loading worker) is taken as it is. Resolves with
   * whether the list was installed; a newer list or an unmount drops it (an
   * unmount also stops the slices).
   */
  const installTowers = useCallback(async (list: TowerList, version: number, built?: TowerIndex): Promise<boolean> => {
    // An index built for another list would answer with that list's towers.
    if (built && built.towers === list) {
      setTowers({ list, index: built });
      setTowersCleared(false);
      return true;
    }
    if (list.length <= TOWER_INDEX_SYNC_LIMIT) {
      setTowers({ list, index: buildTowerIndex(list) });
      setTowersCleared(false);
      return true;
    }
    const { signal } = lifetime.current;
    const holder = {};
    hold(holder, true);
    try {
      const index = await buildTowerIndexSliced(list, abortableTurn(zeroDelay, signal));
      if (towerListVersion.current !== version) return false;
      setTowers({ list, index });
      setTowersCleared(false);
      return true;
    } catch (err) {
      if (signal.aborted) return false;
      throw err;
    } finally {
      if (!signal.aborted) hold(holder, false);
    }
  }, [hold]);
  const loadTowerDatabase = useCallback((list: TowerList, index?: TowerIndex) => {
    void installTowers(list, ++towerListVersion.current, index);
  }, [installTowers]);
  const clearTowerDatabase = useCallback(() => {
    towerListVersion.current++;
    // The user emptied it: the automatic load must not bring the built-in towers back.
    autoLoadStarted.current = true;
    setTowers({ list: [], index: buildTowerIndex([]) });
    setTowersCleared(true);
  }, []);

  const getTowerInfo = useCallback((lac: unknown, ci: unknown) => lookupTower(towerIndex, lac, ci), [towerIndex]);

  // Automatic load, once, shortly after start so the first screen paints first.
  const towerCount = useRef(0);
  towerCount.current = towerDatabase.length;
  useEffect(() => {
    // A remount (as under strict mode) starts a new lifetime.
    if (lifetime.current.signal.aborted) lifetime.current = new AbortController();
    const controller = lifetime.current;
    return () => controller.abort();
  }, []);
  const loaderRef = useRef(towerLoader);
  loaderRef.current = towerLoader;
  useEffect(() => {
    const timer = setTimeout(() => {
      if (autoLoadAttempted || autoLoadStarted.current || towerCount.current > 0) return;
      autoLoadStarted.current = true;
      const holder = {};
      hold(holder, true);
      const versionAtStart = towerListVersion.current;
      const { signal } = lifetime.current;
      console.log('🔄 Auto-loading Tower Database from public/tower-database folder...');
      void (async () => {
        let towers: TowerList = [];
        let built: TowerIndex | undefined;
        try {
          const loaded = await loaderRef.current(signal);
          if (Array.isArray(loaded)) towers = loaded;
          else ({ towers, index: built } = loaded);
        } catch (err) {
          if (!signal.aborted) console.error('❌ Error loading Tower Database from public folder:', err);
        }
        // The provider is gone: its load reports nothing.
        if (signal.aborted) return;
        if (towers.length > 0) {
          const installed = towerListVersion.current === versionAtStart && (await installTowers(towers, versionAtStart, built));
          if (signal.aborted) return;
          if (installed) {
            console.log(`✅ Auto-loaded ${towers.length} unique towers from public folder`);
            console.log('📊 Tower Database ready for CDR location enrichment');
          } else {
            console.log('ℹ️ A tower list was loaded during the automatic load; keeping it');
          }
        } else {
          logNoTowersLoaded();
        }
        setAutoLoadAttempted(true);
        hold(holder, false);
      })();
    }, AUTO_TOWER_LOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [towerDatabase.length, autoLoadAttempted, hold, installTowers]);

  // A file being imported is placed ahead on the towers the filter uses.
  noteLacTowerIndex(towerIndex);
  // Placement on the tower list is part of the filter, so the filter follows the list.
  // A large store's list is made in slices (below); the list shown last stands in meanwhile,
  // and a new version of the filter function takes the list once made.
  const [lists] = useState(() => new LacListMaker());
  const [listsMade, setListsMade] = useState(0);
  const filterFiles = useCallback(
    (files: readonly LacFile[], filter: LacFilterState) => lists.listFor(files, filter, towerIndex),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [lists, towerIndex, listsMade],
  );
  const storeConfig = useMemo<FileStoreConfig<LacRecord, LacFilterState, LacDateRange>>(
    () => ({ initialFilter: freshFilter, filterFiles, dates: lacDates, allRecords: lacAllRecords }),
    [filterFiles],
  );
  // The busy flag is this store's own (the tower load holds it too), not the factory's.
  const s = useFileStore(storeConfig);

  // The list shown is the filter's once made and taken (the filter function's next version takes it).
  const listPending = !lists.isListOf(s.globallyFilteredRecords, s.files, s.filterState, towerIndex);
  const { setError } = s;
  // The share shown belongs to the files, filter and towers it was made for:
  // a new filter shows none done from its first drawing.
  const [shownShare, setShownShare] = useState<{ files: readonly LacFile[]; filter: LacFilterState; index: TowerIndex; share: number } | null>(null);
  const listShare = shownShare && shownShare.files === s.files && shownShare.filter === s.filterState && shownShare.index === towerIndex ? shownShare.share : 0;
  useEffect(() => {
    if (lists.has(s.files, s.filterState, towerIndex)) return;
    const controller = new AbortController();
    const { signal } = controller;
    // The share shown moves by whole percents, a tenth of a second apart at most often.
    const { files, filterState: filter } = s;
    runSliced(lists.steps(s.files, s.filterState, towerIndex), {
      budgetMs: LIST_SLICE_MS,
      turn: messageTurn,
      signal,
      onProgress: everyTenthSecond((f) => setShownShare({ files, filter, index: towerIndex, share: Math.floor(f * 100) / 100 })),
    }).then(
      () => {
        if (!signal.aborted) setListsMade((v) => v + 1);
      },
      (err) => {
        if (signal.aborted) return;
        console.error('LAC records could not be filtered:', err);
        setError(`The records could not be filtered: ${err instanceof Error ? err.message : String(err)}`);
      },
    );
    return () => controller.abort();
  }, [lists, s.files, s.filterState, towerIndex, setError]);

  const towerList = useMemo<TowerListValue>(
    () => ({ towerDatabase, towerIndex, loadTowerDatabase, clearTowerDatabase, towersCleared, getTowerInfo }),
    [towerDatabase, towerIndex, loadTowerDatabase, clearTowerDatabase, towersCleared, getTowerInfo],
  );
  const value = useMemo<LacContextValue>(
    () => ({
      ...towerList,
      uploadedLACFiles: s.files,
      addLACFile: s.addFile,
      removeLACFile: s.removeFile,
      removeAllLACFiles: s.removeAllFiles,
      updateLACFileSourceName: s.updateFileSourceName,
      allLACRecords: s.allRecords,
      globallyFilteredLACRecords: s.globallyFilteredRecords,
      filteredLACRecords: s.filteredRecords,
      lacListProgress: listPending ? listShare : null,
      lacDateRange: s.dateRange,
      lacFilterState: s.filterState,
      setLACFilterState: s.setFilterState,
      activeFileTabId: s.activeFileTabId,
      setActiveFileTabId: s.setActiveFileTabId,
      isLoading,
      setIsLoading,
      error: s.error,
      setError: s.setError,
      getUniqueLACValues: s.getUniqueValues,
    }),
    [towerList, s, isLoading, setIsLoading, listPending, listShare],
  );

  return (
    <TowerListContext.Provider value={towerList}>
      <LACContext.Provider value={value}>{children}</LACContext.Provider>
    </TowerListContext.Provider>
  );
}

// CDR store: every loaded call detail record file, the global filter, and
// the lists derived from them. Records are kept as imported; tower placement
// is applied in the derived lists, so they follow every tower-list change.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLACContext } from '../location';
import type { WhatsAppFile, WhatsAppMessage } from '../chat_voip';
import type { CdrRecord } from './cdrRecord';
import {
  allEnrichedRecords,
  filesToAnalyzeOf,
  filterCdrRecordsTimed,
  freshCdrFilterState,
  type CdrFile,
  type CdrFilterState,
} from './cdrFilters';
import { createCdrAnalytics, type CdrDerivedAnalytics } from './cdrAnalytics';
import { buildCdrGraphData, GRAPH_RECORD_CAP, type CdrGraphData } from './cdrGraphData';
import { createNodePositionWriter, loadNodePositions, type NodePosition } from './nodePositions';
import { runGraphMetrics, type GraphMetricsAnswer, type GraphMetricsProgress } from '../graphs';
import { removeStoreFile, renameStoreFile } from '../records/fileStoreState';
import { removeRecordsFromFiles } from './removeRecords';

/** How the investigator has styled the communication graph; all in memory except node positions. */
export interface CdrGraphViewState {
  graphData: CdrGraphData;
  isGraphDataTrimmed: boolean;
  /** The metrics worker's answer for the current graph data; null until asked, and again once the graph changes. */
  graphMetrics: GraphMetricsAnswer | null;
  /**
   * Runs the metrics worker(s) on the current graph data, telling the share
   * done to `onProgress`; the answer is also kept in `graphMetrics`.
   */
  requestGraphMetrics: (onProgress?: GraphMetricsProgress) => Promise<GraphMetricsAnswer>;
  hiddenNodeIds: Set<string>;
  hideNode: (id: string) => void;
  showNode: (id: string) => void;
  resetHiddenNodes: () => void;
  customNodeLabels: Map<string, string>;
  setCustomNodeLabel: (id: string, label: string) => void;
  removeCustomNodeLabel: (id: string) => void;
  clearCustomNodeLabels: () => void;
  customEdgeColors: Map<string, string>;
  setCustomEdgeColor: (id: string, color: string) => void;
  removeCustomEdgeColor: (id: string) => void;
  clearAllCustomEdgeColors: () => void;
  hiddenEdgeIds: Set<string>;
  hideEdge: (id: string) => void;
  showEdge: (id: string) => void;
  showAllHiddenEdges: () => void;
  customNodeColors: Map<string, string>;
  setCustomNodeColor: (id: string, color: string) => void;
  removeCustomNodeColor: (id: string) => void;
  clearAllCustomNodeColors: () => void;
  customNodeBaseIcons: Map<string, string>;
  setCustomNodeBaseIcon: (id: string, icon: string) => void;
  removeCustomNodeBaseIcon: (id: string) => void;
  clearAllCustomNodeBaseIcons: () => void;
  targetNodeForGraphView: string | null;
  setTargetNodeForGraphView: (id: string | null) => void;
  targetNumberForBehavioralProfile: string | null;
  setTargetNumberForBehavioralProfile: (id: string | null) => void;
  activeGraphLayout: string;
  setActiveGraphLayout: (layout: string) => void;
  nodePositions: Map<string, NodePosition>;
  setNodePosition: (id: string, position: NodePosition) => void;
  /** Stores many positions in one change (a settled layout, a dragged group): one storage write. */
  setNodePositions: (positions: Iterable<readonly [string, NodePosition]>) => void;
  removeNodePosition: (id: string) => void;
  clearAllNodePositions: () => void;
}

export interface CdrContextValue extends CdrDerivedAnalytics, CdrGraphViewState {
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
  const edgeEnds = useRef<EdgeEnds>(() => []);
  const graphView = useGraphViewState(edgeEnds);
  const { resetGraphView } = graphView;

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
    resetGraphView();
  }, [resetGraphView]);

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

  const allRecords = useMemo(
    () => allEnrichedRecords(state.files, getTowerInfo, towerCount),
    [state.files, getTowerInfo, towerCount],
  );
  const filesToAnalyze = useMemo(
    () => filesToAnalyzeOf(state.files, state.filter.selectedFileIds),
    [state.files, state.filter.selectedFileIds],
  );
  const filtered = useMemo(
    () => filterCdrRecordsTimed(state.files, state.filter, getTowerInfo, towerCount),
    [state.files, state.filter, getTowerInfo, towerCount],
  );
  const globallyFilteredRecords = filtered.records;
  const analytics = useMemo(
    () => createCdrAnalytics({ records: filtered.records, times: filtered.times, filesToAnalyze, lookup: getTowerInfo, towerCount }),
    [filtered, filesToAnalyze, getTowerInfo, towerCount],
  );
  const { customNodeLabels } = graphView;
  // Built on first read: the grid alone never pays for the graph.
  const graph = useMemo(() => {
    let built: CdrGraphData | null = null;
    return () => (built ??= buildCdrGraphData(filtered.records, filtered.times, filesToAnalyze, customNodeLabels).graphData);
  }, [filtered, filesToAnalyze, customNodeLabels]);
  edgeEnds.current = (edgeId) => {
    const e = graph().edges.find((x) => x.data.id === edgeId);
    return e ? [e.data.source, e.data.target] : [];
  };
  // The worker starts only when asked; an answer is kept with the graph it was computed on.
  const [metricsOf, setMetricsOf] = useState<{ graph: () => CdrGraphData; answer: GraphMetricsAnswer } | null>(null);
  const requestGraphMetrics = useCallback(async (onProgress?: GraphMetricsProgress) => {
    const answer = await runGraphMetrics(graph(), undefined, { onProgress });
    setMetricsOf({ graph, answer });
    return answer;
  }, [graph]);
  const graphMetrics = metricsOf?.graph === graph ? metricsOf.answer : null;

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
      ...graphView.state,
      get graphData() {
        return graph();
      },
      isGraphDataTrimmed: filtered.records.length > GRAPH_RECORD_CAP,
      graphMetrics,
      requestGraphMetrics,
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
      updateWhatsAppFileMessages, graphView.state, graph, filtered, analytics,
      graphMetrics, requestGraphMetrics,
    ],
  );

  return <CDRContext.Provider value={value}>{children}</CDRContext.Provider>;
}

/** The end nodes of an edge of the current graph; none when the edge is gone. */
type EdgeEnds = (edgeId: string) => string[];

type GraphViewMembers = Omit<CdrGraphViewState, 'graphData' | 'isGraphDataTrimmed' | 'graphMetrics' | 'requestGraphMetrics'>;

function setWith<T>(set: Set<T>, add: T[], drop: T[]): Set<T> {
  const next = new Set(set);
  for (const x of add) next.add(x);
  for (const x of drop) next.delete(x);
  return next;
}

function mapMember(
  map: Map<string, string>,
  setMap: (f: (m: Map<string, string>) => Map<string, string>) => void,
) {
  return {
    set: (id: string, v: string) => setMap((m) => new Map(m).set(id, v)),
    remove: (id: string) =>
      setMap((m) => {
        if (!m.has(id)) return m;
        const next = new Map(m);
        next.delete(id);
        return next;
      }),
    clear: () => setMap((m) => (m.size === 0 ? m : new Map())),
    map,
  };
}

/** The graph-view members of the store; positions are read once and written once they settle. */
function useGraphViewState(edgeEnds: { current: EdgeEnds }): { state: GraphViewMembers; customNodeLabels: Map<string, string>; resetGraphView: () => void } {
  const [hiddenNodeIds, setHiddenNodeIds] = useState<Set<string>>(() => new Set());
  const [hiddenEdgeIds, setHiddenEdgeIds] = useState<Set<string>>(() => new Set());
  const [customNodeLabels, setCustomNodeLabels] = useState<Map<string, string>>(() => new Map());
  const [customEdgeColors, setCustomEdgeColors] = useState<Map<string, string>>(() => new Map());
  const [customNodeColors, setCustomNodeColors] = useState<Map<string, string>>(() => new Map());
  const [customNodeBaseIcons, setCustomNodeBaseIcons] = useState<Map<string, string>>(() => new Map());
  const [targetNodeForGraphView, setTargetNodeForGraphView] = useState<string | null>(null);
  const [targetNumberForBehavioralProfile, setTargetNumberForBehavioralProfile] = useState<string | null>(null);
  const [activeGraphLayout, setActiveGraphLayout] = useState('cose');
  const [nodePositions, setPositionMap] = useState<Map<string, NodePosition>>(() => loadNodePositions());

  const writer = useRef<ReturnType<typeof createNodePositionWriter> | null>(null);
  writer.current ??= createNodePositionWriter();
  const firstPositions = useRef(nodePositions);
  useEffect(() => {
    if (nodePositions !== firstPositions.current) writer.current!.schedule(nodePositions);
  }, [nodePositions]);
  useEffect(() => {
    const w = writer.current!;
    const flush = () => w.flush();
    window.addEventListener('pagehide', flush);
    return () => {
      window.removeEventListener('pagehide', flush);
      w.flush();
    };
  }, []);

  const resetGraphView = useCallback(() => {
    setHiddenNodeIds(new Set());
    setHiddenEdgeIds(new Set());
    setCustomNodeLabels(new Map());
    setCustomEdgeColors(new Map());
    setCustomNodeColors(new Map());
    setCustomNodeBaseIcons(new Map());
    setTargetNodeForGraphView(null);
    setTargetNumberForBehavioralProfile(null);
    setActiveGraphLayout('cose');
  }, []);

  const state = useMemo<GraphViewMembers>(() => {
    const labels = mapMember(customNodeLabels, setCustomNodeLabels);
    const edgeColors = mapMember(customEdgeColors, setCustomEdgeColors);
    const nodeColors = mapMember(customNodeColors, setCustomNodeColors);
    const icons = mapMember(customNodeBaseIcons, setCustomNodeBaseIcons);
    const endsOf = (edgeId: string) => edgeEnds.current(edgeId);
    return {
      hiddenNodeIds,
      hideNode: (id) => setHiddenNodeIds((s) => setWith(s, [id], [])),
      showNode: (id) => setHiddenNodeIds((s) => setWith(s, [], [id])),
      resetHiddenNodes: () => setHiddenNodeIds(new Set()),
      customNodeLabels,
      setCustomNodeLabel: labels.set,
      removeCustomNodeLabel: labels.remove,
      clearCustomNodeLabels: labels.clear,
      customEdgeColors,
      setCustomEdgeColor: edgeColors.set,
      removeCustomEdgeColor: edgeColors.remove,
      clearAllCustomEdgeColors: edgeColors.clear,
      hiddenEdgeIds,
      hideEdge: (id) => setHiddenEdgeIds((s) => setWith(s, [id], [])),
      showEdge: (id) => {
        setHiddenEdgeIds((s) => setWith(s, [], [id]));
        setHiddenNodeIds((s) => setWith(s, [], endsOf(id)));
      },
      showAllHiddenEdges: () => {
        setHiddenNodeIds((s) => setWith(s, [], [...hiddenEdgeIds].flatMap(endsOf)));
        setHiddenEdgeIds(new Set());
      },
      customNodeColors,
      setCustomNodeColor: nodeColors.set,
      removeCustomNodeColor: nodeColors.remove,
      clearAllCustomNodeColors: nodeColors.clear,
      customNodeBaseIcons,
      setCustomNodeBaseIcon: icons.set,
      removeCustomNodeBaseIcon: icons.remove,
      clearAllCustomNodeBaseIcons: icons.clear,
      targetNodeForGraphView,
      setTargetNodeForGraphView,
      targetNumberForBehavioralProfile,
      setTargetNumberForBehavioralProfile,
      activeGraphLayout,
      setActiveGraphLayout,
      nodePositions,
      setNodePosition: (id, position) => setPositionMap((m) => new Map(m).set(id, { x: position.x, y: position.y })),
      setNodePositions: (positions) => {
        const list = [...positions];
        if (list.length === 0) return;
        setPositionMap((m) => {
          const next = new Map(m);
          for (const [id, p] of list) next.set(id, { x: p.x, y: p.y });
          return next;
        });
      },
      removeNodePosition: (id) =>
        setPositionMap((m) => {
          if (!m.has(id)) return m;
          const next = new Map(m);
          next.delete(id);
          return next;
        }),
      clearAllNodePositions: () => setPositionMap(new Map()),
    };
  }, [
    hiddenNodeIds, hiddenEdgeIds, customNodeLabels, customEdgeColors, customNodeColors, customNodeBaseIcons,
    targetNodeForGraphView, targetNumberForBehavioralProfile, activeGraphLayout, nodePositions,
  ]);
  return { state, customNodeLabels, resetGraphView };
}

// The CDR store's graph-view state: the communication graph drawn from the
// filtered records, its metrics, and how the investigator has styled it
// (hidden nodes and edges, labels, colours, icons, layout, node positions).
// A store of its own beside the CDR store, so a change of style redraws the
// graph views only, never every reader of the CDR records.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type MutableRefObject, type ReactNode } from 'react';
import type { CdrFile, TimedCdrRecords } from './cdrFilters';
import { cdrGraphDataSteps, GRAPH_RECORD_CAP, pairGraphOf, type CdrGraphData } from './cdrGraphData';
import { messageTurn, slicedValue, type SliceOptions } from '../base/slicedWork';
import { GRAPH_AHEAD_RECORDS } from '../base/workSize';
import { createNodePositionWriter, loadNodePositions, type NodePosition } from './nodePositions';
import { runGraphMetrics, type GraphMetricsAnswer, type GraphMetricsProgress } from '../base/graphMetricsClient';

/** How the investigator has styled the communication graph; all in memory except node positions. */
export interface CdrGraphViewState {
  /** Built on first read (at once, or finishing what `prepareGraphData` began). */
  graphData: CdrGraphData;
  /** Whether `graphData` is built, so a read costs nothing. */
  graphDataReady: boolean;
  /**
   * Builds the graph data in slices that leave the window free (a large
   * case takes seconds); resolves with it. A cancelled run rejects with an
   * AbortError and keeps what it built for the next read.
   */
  prepareGraphData: (options?: Pick<SliceOptions, 'signal' | 'onProgress'>) => Promise<CdrGraphData>;
  isGraphDataTrimmed: boolean;
  /** The metrics worker's answer for the current graph data; null until asked, and again once the graph changes. */
  graphMetrics: GraphMetricsAnswer | null;
  /**
   * Runs the metrics worker(s) on the current graph data, telling the share
   * done to `onProgress`; the answer is also kept in `graphMetrics`. A newer
   * request ends the workers of an older one, and so does `signal` (the
   * asking view closed) or the store going.
   */
  requestGraphMetrics: (onProgress?: GraphMetricsProgress, signal?: AbortSignal) => Promise<GraphMetricsAnswer>;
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

/** A slice of the graph data's build: short enough that the window keeps painting. */
const GRAPH_SLICE_MS = 10;
/** The graph data is made ahead this long after the records last changed, in slices this long. */
const AHEAD_DELAY_MS = 300;
const AHEAD_SLICE_MS = 8;

/** Told of the graph data made ahead, with the styling it was made under; `signal` ends when it goes stale. */
export type GraphDataAhead = (graph: CdrGraphData, styling: CdrGraphViewState, signal: AbortSignal) => void;
let dataAhead: GraphDataAhead | null = null;

/** The graph views' work on the graph data made ahead (their first elements); one listener. */
export function setGraphDataAhead(listener: GraphDataAhead | null): void {
  dataAhead = listener;
}

const CdrGraphViewContext = createContext<CdrGraphViewState | null>(null);

export function useCdrGraphView(): CdrGraphViewState {
  const value = useContext(CdrGraphViewContext);
  if (!value) throw new Error('useCdrGraphView must be used within a CDRProvider');
  return value;
}

export interface CdrGraphViewProviderProps {
  /** The CDR store's filtered records with their parsed times. */
  filtered: TimedCdrRecords;
  filesToAnalyze: CdrFile[];
  /** Set to this store's reset, for the CDR store's remove-all. */
  resetRef: MutableRefObject<() => void>;
  children: ReactNode;
}

/** Rendered by the CDR store inside its own provider; nothing else mounts it. */
export function CdrGraphViewProvider({ filtered, filesToAnalyze, resetRef, children }: CdrGraphViewProviderProps) {
  const edgeEnds = useRef<EdgeEnds>(() => []);
  const graphView = useGraphViewState(edgeEnds);
  resetRef.current = graphView.resetGraphView;
  const { customNodeLabels } = graphView;
  // Built on first read or ahead (below), whichever comes first.
  const built = useMemo(
    () => slicedValue(() => cdrGraphDataSteps(filtered.records, filtered.times, filesToAnalyze, customNodeLabels)),
    [filtered, filesToAnalyze, customNodeLabels],
  );
  // The store as it stands, for the work on the graph data made ahead.
  const valueNow = useRef<CdrGraphViewState | null>(null);
  // Made ahead once the records rest, in short slices while nothing else runs, so the graph view
  // finds it made (the call network is what most cases open next); the view finishes what is left.
  useEffect(() => {
    if (filesToAnalyze.length === 0 || filtered.records.length === 0 || filtered.records.length > GRAPH_AHEAD_RECORDS) return;
    const stop = new AbortController();
    const timer = setTimeout(() => {
      built.prepare({ budgetMs: AHEAD_SLICE_MS, signal: stop.signal, turn: messageTurn }).then((made) => {
        if (!stop.signal.aborted) dataAhead?.(made.graphData, valueNow.current!, stop.signal);
      }).catch((e: unknown) => {
        // The view builds it again when asked and shows the failure there.
        if (!stop.signal.aborted) console.error('Error building the graph data ahead:', e);
      });
    }, AHEAD_DELAY_MS);
    return () => {
      clearTimeout(timer);
      stop.abort();
    };
  }, [built, filesToAnalyze.length, filtered.records.length]);
  const graph = useCallback(() => built.get().graphData, [built]);
  const prepareGraphData = useCallback(
    async (options: Pick<SliceOptions, 'signal' | 'onProgress'> = {}) => (await built.prepare({ ...options, budgetMs: GRAPH_SLICE_MS, turn: messageTurn })).graphData,
    [built],
  );
  edgeEnds.current = (edgeId) => {
    const e = graph().edges.find((x) => x.data.id === edgeId);
    return e ? [e.data.source, e.data.target] : [];
  };
  // The worker starts only when asked; an answer is kept with the graph it was computed on.
  const [metricsOf, setMetricsOf] = useState<{ graph: () => CdrGraphData; answer: GraphMetricsAnswer } | null>(null);
  const runningMetrics = useRef<AbortController | null>(null);
  useEffect(() => () => runningMetrics.current?.abort(), []);
  const requestGraphMetrics = useCallback(async (onProgress?: GraphMetricsProgress, signal?: AbortSignal) => {
    runningMetrics.current?.abort();
    const mine = new AbortController();
    runningMetrics.current = mine;
    const forward = () => mine.abort();
    if (signal?.aborted) mine.abort();
    signal?.addEventListener('abort', forward, { once: true });
    let answer: GraphMetricsAnswer;
    try {
      answer = await runGraphMetrics(pairGraphOf(graph()), undefined, { onProgress, signal: mine.signal });
    } finally {
      signal?.removeEventListener('abort', forward);
      if (runningMetrics.current === mine) runningMetrics.current = null;
    }
    setMetricsOf({ graph, answer });
    return answer;
  }, [graph]);
  const graphMetrics = metricsOf?.graph === graph ? metricsOf.answer : null;
  const isGraphDataTrimmed = filtered.records.length > GRAPH_RECORD_CAP;

  const value = useMemo<CdrGraphViewState>(
    () => ({
      ...graphView.state,
      get graphData() {
        return graph();
      },
      get graphDataReady() {
        return built.ready;
      },
      prepareGraphData,
      isGraphDataTrimmed,
      graphMetrics,
      requestGraphMetrics,
    }),
    [graphView.state, graph, built, prepareGraphData, isGraphDataTrimmed, graphMetrics, requestGraphMetrics],
  );
  valueNow.current = value;
  return <CdrGraphViewContext.Provider value={value}>{children}</CdrGraphViewContext.Provider>;
}

/** The end nodes of an edge of the current graph; none when the edge is gone. */
type EdgeEnds = (edgeId: string) => string[];

type GraphViewMembers = Omit<CdrGraphViewState, 'graphData' | 'graphDataReady' | 'prepareGraphData' | 'isGraphDataTrimmed' | 'graphMetrics' | 'requestGraphMetrics'>;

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

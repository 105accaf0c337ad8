// The drawn call network: the graph instance with its layouts, styling,
// context menus, tool tips, analysis tools and exports. Everything the
// investigator sets lives in the CDR store; this piece keeps only what is
// transient (menus, panels, the time window, tool results).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Core, ElementDefinition, EventObject, LayoutOptions, NodeSingular, StylesheetJson } from 'cytoscape';
import { formatEpochDateTime } from '../base/dateUtils';
import {
  buildCdrElements, cdrGraphStyle, clampTimeWindow, DEFAULT_NODE_SIZE, GRAPH_PALETTE, graphTimeRange, MAX_NODE_SIZE,
  MIN_NODE_SIZE, nodeMetricsOf, performanceLevelAt, type DrawnEdgeData, type DrawnElements, type DrawnNodeData, type PerformanceLevel, type TimeWindow,
} from './cdrGraphElements';
import {
  edgeTooltipRows, emptyAdvancedCriteria, emptyHighlightCriteria, evaluateHighlight, findDirectedPath, findNodeIds,
  findNodeMessage, matchAdvanced, neighbourhoodOf, nodeTooltipRows, playbackInterval, playbackWindow, PLAYBACK_STEPS,
  tooltipPosition, type AdvancedCriteria, type HighlightCriteria, type PathResult,
} from './graphTools';
import { aPartyGroups, GRAPH_LAYOUTS, layoutOptions, radialPositions, type Position } from './graphLayouts';
import { layoutOnWorker, type RunningLayout } from './layoutOnWorker';
import { WORKER_LAYOUT_NODES } from './graphLimits';
import { exportCdrGraph, exportCdrPicture, type CdrGraphExport } from './cdrGraphExports';
import type { CentralityMetrics, GraphCommunity } from '../base/graphMetrics';
import type { GraphMetricsAnswer } from '../base/graphMetricsClient';
import type { CdrGraphSource } from './useCdrGraphSource';
import { useStatus } from './useStatus';
import { useCdrGraphLayout } from './useCdrGraphLayout';
import { edgeSignature, nodeSignature } from './cdrGraphSignatures';
import { addInBatches, isLive, positionsOf, useCytoscape } from './useCytoscape';
import { ColorPicker, GraphTooltip, IconPicker, LabelEditor, MenuItem, type MenuPlace, type TooltipRow } from './GraphMenus';
import { CdrElementMenu, type CdrElementMenuState as Menu } from './CdrElementMenu';
import {
  AdvancedPanel, CentralityPanel, CommunitiesPanel, HighlightPanel, PathPanel, TimePanel, type PlaybackState, type SavedFilter,
} from './GraphToolPanels';
import { SnaInsightsPanel } from './SnaInsightsPanel';
import { chooseRenderer, rendererSetting, webglAvailable, type GraphPointer, type GraphRendererEvents, type RendererKind } from './graphRenderer';
import { useCdrWebglGraph } from './useCdrWebglGraph';
import { cdrMarks, cdrRenderElements } from './cdrRenderElements';
import { drawGraphPicture, graphPictureSvg } from './graphPicture';
import './graphs.css';

const PERF_BATCH = 500;
const PERF_BATCH_MS = 50;
const PERF_MIN_ELEMENTS = 1000;
/** A graph this large opens in performance mode, so it is drawn in batches and the window stays responsive. */
export const AUTO_PERF_ELEMENTS = 5000;

type Tool = { kind: 'edgeColor'; color: string } | { kind: 'icon'; icon: string } | null;

type Panel = 'path' | 'time' | 'highlight' | 'advanced' | null;

const nodesOf = (els: DrawnElements) => els.nodes.map((n) => n.data);
const edgesOf = (els: DrawnElements) => els.edges.map((e) => e.data);

export function CallNetworkGraph({ src }: { src: CdrGraphSource }) {
  const srcRef = useRef(src);
  srcRef.current = src;
  const wrapper = useRef<HTMLDivElement>(null);
  const container = useRef<HTMLDivElement>(null);
  const glContainer = useRef<HTMLDivElement>(null);
  // A large graph draws through WebGL (or as the renderer setting says); WebGL that cannot start falls back to the canvas.
  const [renderer, setRenderer] = useState<RendererKind>(() =>
    chooseRenderer(src.graphData.nodes.length + src.graphData.edges.length, rendererSetting(), webglAvailable()));
  const [fallback, setFallback] = useState<string | null>(null);
  const [status, showStatus] = useStatus();

  // Transient view state.
  const [menu, setMenu] = useState<Menu | null>(null);
  const [labelEdit, setLabelEdit] = useState<{ at: MenuPlace; id: string; initial: string } | null>(null);
  const [tooltip, setTooltip] = useState<{ at: MenuPlace; rows: TooltipRow[] } | null>(null);
  const [tool, setTool] = useState<Tool>(null);
  const [paletteOpen, setPaletteOpen] = useState<'edgeColor' | 'icon' | null>(null);
  const [panel, setPanel] = useState<Panel>(null);
  const [layoutMenu, setLayoutMenu] = useState(false);
  const [exportMenu, setExportMenu] = useState(false);
  const [aiOpen, setAiOpen] = useState(false);
  const [large] = useState(() => src.graphData.nodes.length + src.graphData.edges.length > AUTO_PERF_ELEMENTS);
  // WebGL keeps up with a large graph without thinning it.
  const [perfMode, setPerfMode] = useState(() => large && renderer !== 'webgl');
  const [perfLevel, setPerfLevel] = useState<PerformanceLevel>('high');
  const [building, setBuilding] = useState(true);
  const [neighbourMode, setNeighbourMode] = useState(false);
  const [focusId, setFocusId] = useState<string | null>(null);
  const [miniMap, setMiniMap] = useState(false);
  const [miniImage, setMiniImage] = useState<string | null>(null);
  const [findText, setFindText] = useState('');
  const [findMessage, setFindMessage] = useState<string | null>(null);
  const [path, setPath] = useState<PathResult | null>(null);
  const [pathMessage, setPathMessage] = useState<string | null>(null);
  const [timeWindow, setTimeWindow] = useState<TimeWindow | null>(null);
  const [playback, setPlayback] = useState<PlaybackState>({ isPlaying: false, speed: 1 });
  const [highlight, setHighlight] = useState<HighlightCriteria>(emptyHighlightCriteria);
  const [highlightOn, setHighlightOn] = useState(false);
  const [advanced, setAdvanced] = useState<AdvancedCriteria>(emptyAdvancedCriteria);
  const [advancedMessage, setAdvancedMessage] = useState<string | null>(null);
  const [savedFilters, setSavedFilters] = useState<SavedFilter[]>([]);
  const [communities, setCommunities] = useState<GraphCommunity[] | null>(null);
  const [centrality, setCentrality] = useState<CentralityMetrics | null>(null);
  const [showCommunities, setShowCommunities] = useState(false);
  const [showCentrality, setShowCentrality] = useState(false);
  const [metricsBusy, setMetricsBusy] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const nodeSizes = useRef(new Map<string, number>());
  const metricsAnswer = useRef<GraphMetricsAnswer | null>(null);
  // The metrics request under way; its workers end when the view closes.
  const metricsRun = useRef<AbortController | null>(null);
  useEffect(() => () => metricsRun.current?.abort(), []);

  const level: PerformanceLevel = perfMode ? perfLevel : 'high';
  const range = useMemo(() => graphTimeRange(src.graphData), [src.graphData]);
  // A window outside the data, inverted or absent becomes the whole range whenever the data changes.
  useEffect(() => setTimeWindow((w) => (w ? clampTimeWindow(w, range) : w)), [range]);

  const focus = useMemo(() => (focusId ? neighbourhoodOf(focusId, src.graphData.edges.map((e) => e.data)) : null), [focusId, src.graphData]);
  const metrics = useMemo(() => nodeMetricsOf(communities, centrality), [communities, centrality]);
  const elements = useMemo(
    () =>
      buildCdrElements(src.graphData, {
        hiddenNodeIds: src.hiddenNodeIds,
        hiddenEdgeIds: src.hiddenEdgeIds,
        customNodeLabels: src.customNodeLabels,
        customNodeColors: src.customNodeColors,
        customNodeBaseIcons: src.customNodeBaseIcons,
        customEdgeColors: src.customEdgeColors,
        timeWindow: panel === 'time' || playback.isPlaying ? timeWindow : null,
        performanceLevel: level,
        focus,
        nodeSizes: nodeSizes.current,
        metrics,
      }),
    [src.graphData, src.hiddenNodeIds, src.hiddenEdgeIds, src.customNodeLabels, src.customNodeColors, src.customNodeBaseIcons,
      src.customEdgeColors, timeWindow, panel, playback.isPlaying, level, focus, metrics],
  );
  const elementsRef = useRef(elements);
  elementsRef.current = elements;
  const drawnNodes = useMemo(() => new Map(elements.nodes.map((n) => [n.data.id, n.data])), [elements]);
  const drawnEdges = useMemo(() => new Map(elements.edges.map((e) => [e.data.id, e.data])), [elements]);

  // ---------- the WebGL drawing ----------
  const glEvents: GraphRendererEvents = {
    tap: (p) => onGlTap(p),
    context: (p) => onGlContext(p),
    hover: (p) => onGlHover(p),
    viewport: () => {
      setMenu(null);
      if (perfModeRef.current && glRef.current) setPerfLevel(performanceLevelAt(glRef.current.zoom()));
    },
  };
  const { gl, runLayout: runGlLayout, busyLayout: glBusyLayout, rebuilt: glRebuilt } = useCdrWebglGraph({
    container: glContainer, enabled: renderer === 'webgl', elements, srcRef, isLoading: src.isLoading, events: glEvents,
    onFail: (message) => { setFallback(message); setRenderer('canvas'); },
    lean: large,
  });
  const glRef = useRef(gl);
  glRef.current = gl;
  const perfModeRef = useRef(perfMode);
  perfModeRef.current = perfMode;
  useEffect(() => {
    if (gl && perfMode) setPerfLevel(performanceLevelAt(gl.zoom()));
  }, [gl, perfMode]);

  // ---------- the graph instance ----------
  const lastNodeCount = useRef(-1);
  const cancelBatches = useRef<(() => void) | null>(null);
  const groups = useRef(new Map<string, string[]>());
  const hovered = useRef<string | null>(null);
  const selectionBefore = useRef<string[]>([]);
  const handlers = useRef({ tap: (_e: EventObject) => {}, cxt: (_e: EventObject) => {} });

  const { runLayout, stopLayout, busyLayout, layoutRan } = useCdrGraphLayout(srcRef);

  const setup = useCallback((cy: Core) => {
    cy.on('tapstart', () => {
      selectionBefore.current = cy.$(':selected').map((e) => e.id());
    });
    cy.on('tap', (e) => handlers.current.tap(e));
    cy.on('cxttap', (e) => handlers.current.cxt(e));
    cy.on('zoom pan', () => setMenu(null));
    cy.on('mouseover', 'node, edge', (e) => {
      const el = e.target;
      const s = srcRef.current;
      const p = e.renderedPosition ?? { x: 0, y: 0 };
      const box = container.current?.getBoundingClientRect();
      const at = tooltipPosition(p, { width: box?.width ?? 1000, height: box?.height ?? 800 });
      if (el.isNode()) hovered.current = el.id();
      const rows = el.isNode()
        ? nodeTooltipRows(el.data(), s.customNodeLabels.get(el.id()), formatEpochDateTime)
        : edgeTooltipRows(el.data(), s.customNodeLabels, formatEpochDateTime);
      setTooltip({ at, rows });
    });
    cy.on('mouseout', 'node, edge', (e) => {
      if (e.target.isNode() && hovered.current === e.target.id()) hovered.current = null;
      setTooltip(null);
    });
    // A-party groups move with their A-party node and are stored on release.
    let drag: { id: string; start: Position; members: Array<[NodeSingular, Position]> } | null = null;
    cy.on('grab', 'node', (e) => {
      const n = e.target as NodeSingular;
      const members = (groups.current.get(n.id()) ?? [])
        .map((id) => cy.getElementById(id))
        .filter((m) => m.nonempty() && !m.grabbed())
        .map((m) => [m as NodeSingular, { ...(m as NodeSingular).position() }] as [NodeSingular, Position]);
      drag = { id: n.id(), start: { ...n.position() }, members };
    });
    cy.on('drag', 'node', (e) => {
      const n = e.target as NodeSingular;
      if (!drag || drag.id !== n.id() || drag.members.length === 0) return;
      const p = n.position();
      const dx = p.x - drag.start.x;
      const dy = p.y - drag.start.y;
      cy.batch(() => {
        for (const [m, from] of drag!.members) m.position({ x: from.x + dx, y: from.y + dy });
      });
    });
    cy.on('free', 'node', (e) => {
      const n = e.target as NodeSingular;
      const moved: Array<[string, Position]> = [[n.id(), { ...n.position() }]];
      if (drag && drag.id === n.id()) for (const [m] of drag.members) moved.push([m.id(), { ...m.position() }]);
      drag = null;
      srcRef.current.setNodePositions(moved);
    });
  }, []);

  // A large graph pans and zooms on a snapshot, without its edges, and is redrawn when the view settles.
  const cyOptions = useMemo(
    () => ({ style: cdrGraphStyle(large) as StylesheetJson, wheelSensitivity: 0.3, minZoom: 0.02, maxZoom: 4, hideEdgesOnViewport: large, textureOnViewport: large }),
    [large],
  );
  const teardown = useCallback(() => {
    cancelBatches.current?.();
    stopLayout();
  }, [stopLayout]);
  const { cy, error: initError } = useCytoscape(container, cyOptions, setup, teardown, renderer === 'canvas');
  useEffect(() => {
    if (initError) showStatus('Error initializing graph. Please refresh the page.', 5000);
  }, [initError, showStatus]);
  useEffect(() => () => stopLayout(), [stopLayout]);
  // Performance mode thins the graph by the zoom as it changes, not only when it is switched on.
  useEffect(() => {
    if (!cy || !perfMode) return;
    const follow = () => setPerfLevel(performanceLevelAt(cy.zoom()));
    follow();
    cy.on('zoom', follow);
    return () => { if (isLive(cy)) cy.off('zoom', follow); };
  }, [cy, perfMode]);
  const styledLean = useRef(large);
  useEffect(() => {
    if (!cy || styledLean.current === perfMode) return;
    styledLean.current = perfMode;
    cy.style(cdrGraphStyle(perfMode) as StylesheetJson);
  }, [cy, perfMode]);

  // ---------- rebuilding ----------
  const [rebuilt, setRebuilt] = useState(0);
  const signatures = useRef(new Map<string, string>());
  useEffect(() => {
    if (!cy || src.isLoading) return;
    try {
      cancelBatches.current?.();
      const s = srcRef.current;
      const wanted = new Set<string>();
      for (const n of elements.nodes) wanted.add(n.data.id);
      for (const e of elements.edges) wanted.add(e.data.id);
      // Remembered positions: stored ones first, then those on screen; the rest start on a radial seed.
      const onScreen = new Map<string, Position>();
      cy.nodes().forEach((n) => { onScreen.set(n.id(), { ...n.position() }); });
      let unplaced = 0;
      for (const n of elements.nodes) if (!s.nodePositions.has(n.data.id) && !onScreen.has(n.data.id)) unplaced++;
      const seed = unplaced > 0 ? radialPositions(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data)) : null;
      const positionOf = (id: string, i: number): Position =>
        s.nodePositions.get(id) ?? onScreen.get(id) ?? seed?.get(id) ?? { x: (i % 50) * 60, y: Math.floor(i / 50) * 60 };
      const toAdd: ElementDefinition[] = [];
      setBuilding(true);
      cy.batch(() => {
        cy.elements().forEach((el) => { if (!wanted.has(el.id())) el.remove(); });
        elements.nodes.forEach((n, i) => {
          const existing = cy.getElementById(n.data.id);
          if (existing.nonempty()) {
            // Only what changed is written: a data write restyles the element.
            const sig = nodeSignature(n.data);
            if (signatures.current.get(n.data.id) !== sig) {
              signatures.current.set(n.data.id, sig);
              if (!('icon' in n.data) && existing.data('icon') !== undefined) existing.removeData('icon');
              existing.data(n.data);
            }
            const stored = s.nodePositions.get(n.data.id);
            if (stored) existing.position(stored);
          } else {
            signatures.current.set(n.data.id, nodeSignature(n.data));
            toAdd.push({ group: 'nodes', data: n.data, position: positionOf(n.data.id, i) });
          }
        });
        for (const e of elements.edges) {
          const existing = cy.getElementById(e.data.id);
          const sig = edgeSignature(e.data);
          if (existing.nonempty()) {
            if (signatures.current.get(e.data.id) !== sig) existing.data(e.data);
          } else {
            toAdd.push({ group: 'edges', data: e.data });
          }
          signatures.current.set(e.data.id, sig);
        }
      });
      const settle = () => {
        const nodeCount = cy.nodes().length;
        const allPlaced = unplaced === 0;
        groups.current = aPartyGroups(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data));
        if ((!layoutRan.current && !allPlaced) || (layoutRan.current && nodeCount !== lastNodeCount.current)) {
          runLayout(cy, s.activeGraphLayout);
        } else if (!layoutRan.current) {
          layoutRan.current = true;
          cy.fit(undefined, 50);
        }
        lastNodeCount.current = nodeCount;
        setBuilding(false);
        setRebuilt((r) => r + 1);
      };
      if (perfMode && toAdd.length > PERF_MIN_ELEMENTS) {
        // Nodes come before edges in the list, so every batch's edges find their ends.
        cancelBatches.current = addInBatches(cy, toAdd, PERF_BATCH, PERF_BATCH_MS, settle);
      } else {
        if (toAdd.length > 0) cy.add(toAdd);
        settle();
      }
    } catch (error) {
      console.error('Error loading graph:', error);
      showStatus('Error loading graph. Please refresh the page.', 5000);
    }
  }, [cy, elements, src.isLoading, perfMode, runLayout, showStatus]);
  useEffect(() => () => cancelBatches.current?.(), []);

  // ---------- marks: path, highlight ----------
  const highlightResult = useMemo(
    () => (highlightOn ? evaluateHighlight(highlight, nodesOf(elements), edgesOf(elements), src.filesToAnalyze.map((f) => f.id)) : null),
    [highlightOn, highlight, elements, src.filesToAnalyze],
  );
  useEffect(() => {
    gl?.mark(cdrMarks(elements, path, highlightResult));
  }, [gl, elements, path, highlightResult, glRebuilt]);
  const marked = useRef(false);
  useEffect(() => {
    if (!cy) return;
    const marking = Boolean(path) || Boolean(highlightResult && highlightResult.nodeIds.size + highlightResult.edgeIds.size > 0);
    // Class changes restyle every element; a large unmarked graph is left alone.
    if (!marking && !marked.current) return;
    marked.current = marking;
    cy.batch(() => {
      cy.elements().removeClass('path-element dimmed highlighted');
      if (path) {
        const on = new Set([...path.nodeIds, ...path.edgeIds]);
        cy.elements().forEach((el) => { el.addClass(on.has(el.id()) ? 'path-element' : 'dimmed'); });
      } else if (highlightResult && highlightResult.nodeIds.size + highlightResult.edgeIds.size > 0) {
        cy.elements().forEach((el) => {
          const id = el.id();
          const hit = el.isNode() ? highlightResult.nodeIds.has(id) : highlightResult.edgeIds.has(id);
          el.addClass(hit ? 'highlighted' : 'dimmed');
        });
      }
    });
  }, [cy, path, highlightResult, rebuilt]);

  // ---------- interaction ----------
  const closeMenus = useCallback(() => {
    setMenu(null);
    setLabelEdit(null);
  }, []);
  handlers.current.tap = (e: EventObject) => {
    if (!cy) return;
    const target = e.target;
    setMenu(null);
    if (target === cy) {
      setTool(null);
      setFocusId(null);
      setLabelEdit(null);
      return;
    }
    const oe = e.originalEvent as MouseEvent | undefined;
    if (oe && (oe.ctrlKey || oe.metaKey)) {
      const before = new Set(selectionBefore.current);
      const id = target.id();
      if (before.has(id)) before.delete(id);
      else before.add(id);
      // After the library's own tap handling, which selects the tapped element alone.
      setTimeout(() => {
        if (!isLive(cy)) return;
        cy.batch(() => {
          cy.elements().unselect();
          for (const x of before) cy.getElementById(x).select();
        });
      }, 0);
      return;
    }
    if (tool) {
      if (tool.kind === 'edgeColor' && target.isEdge()) src.setCustomEdgeColor(target.id(), tool.color);
      if (tool.kind === 'icon' && target.isNode()) src.setCustomNodeBaseIcon(target.id(), tool.icon);
      setTool(null);
      return;
    }
    if (neighbourMode && target.isNode()) {
      const id = target.id();
      const count = neighbourhoodOf(id, src.graphData.edges.map((x) => x.data)).size - 1;
      setFocusId(id);
      showStatus(`Neighborhood view: ${id} + ${count} connected nodes`, 2500);
    }
  };
  handlers.current.cxt = (e: EventObject) => {
    if (!cy) return;
    const target = e.target;
    setTooltip(null);
    if (target === cy) {
      closeMenus();
      return;
    }
    if (!target.selected()) {
      cy.elements().unselect();
      target.select();
    }
    const at = e.renderedPosition ?? { x: 0, y: 0 };
    if (target.isNode()) {
      const label = String(target.data('displayLabel') ?? target.id()).split('\n')[0];
      setMenu({ kind: 'node', at, id: target.id(), label: label || target.id() });
    } else {
      setMenu({ kind: 'edge', at, id: target.id() });
    }
  };

  function onGlTap(p: GraphPointer) {
    setMenu(null);
    if (!p.target) {
      setTool(null);
      setFocusId(null);
      setLabelEdit(null);
      return;
    }
    // The renderer has toggled the element in the selection.
    if (p.toggle) return;
    const { kind, id } = p.target;
    if (tool) {
      if (tool.kind === 'edgeColor' && kind === 'edge') src.setCustomEdgeColor(id, tool.color);
      if (tool.kind === 'icon' && kind === 'node') src.setCustomNodeBaseIcon(id, tool.icon);
      setTool(null);
      return;
    }
    if (neighbourMode && kind === 'node') {
      const count = neighbourhoodOf(id, src.graphData.edges.map((x) => x.data)).size - 1;
      setFocusId(id);
      showStatus(`Neighborhood view: ${id} + ${count} connected nodes`, 2500);
    }
  }
  function onGlContext(p: GraphPointer) {
    setTooltip(null);
    if (!gl || !p.target) {
      closeMenus();
      return;
    }
    const { kind, id } = p.target;
    if (!gl.selected().includes(id)) gl.select([id]);
    if (kind === 'node') {
      const label = String(drawnNodes.get(id)?.displayLabel ?? id).split('\n')[0];
      setMenu({ kind: 'node', at: p.at, id, label: label || id });
    } else {
      setMenu({ kind: 'edge', at: p.at, id });
    }
  }
  function onGlHover(p: GraphPointer) {
    if (!p.target) {
      hovered.current = null;
      setTooltip(null);
      return;
    }
    const box = glContainer.current?.getBoundingClientRect();
    const at = tooltipPosition(p.at, { width: box?.width ?? 1000, height: box?.height ?? 800 });
    const node = p.target.kind === 'node' ? drawnNodes.get(p.target.id) : undefined;
    const edge = p.target.kind === 'edge' ? drawnEdges.get(p.target.id) : undefined;
    if (node) hovered.current = node.id;
    const rows = node
      ? nodeTooltipRows(node, src.customNodeLabels.get(node.id), formatEpochDateTime)
      : edge ? edgeTooltipRows(edge, src.customNodeLabels, formatEpochDateTime) : null;
    if (rows) setTooltip({ at, rows });
  }
  /** Ids of the selected elements, nodes first, whichever renderer draws. */
  const selection = (): { nodes: string[]; edges: string[] } => {
    if (gl) {
      const ids = gl.selected();
      return { nodes: ids.filter((id) => drawnNodes.has(id)), edges: ids.filter((id) => drawnEdges.has(id)) };
    }
    if (!cy) return { nodes: [], edges: [] };
    const sel = cy.$(':selected');
    return { nodes: sel.nodes().map((n) => n.id()), edges: sel.edges().map((x) => x.id()) };
  };
  const hideSelected = () => {
    if (!cy && !gl) return;
    const { nodes, edges } = selection();
    for (const id of nodes) src.hideNode(id);
    for (const id of edges) src.hideEdge(id);
    showStatus(`Hidden ${nodes.length} node(s) and ${edges.length} edge(s)`, 2500);
    setMenu(null);
  };
  const selectedCount = () => (gl ? gl.selected().length : cy ? cy.$(':selected').length : 0);

  // Escape closes menus, editors and dialogs.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setMenu(null);
      setLabelEdit(null);
      setLayoutMenu(false);
      setExportMenu(false);
      setAiOpen(false);
      setPaletteOpen(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Ctrl/Cmd + wheel over a node resizes it; the library's zoom must not see that wheel.
  useEffect(() => {
    const el = wrapper.current;
    if (!el || !cy) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.ctrlKey || e.metaKey) || !hovered.current) return;
      const node = cy.getElementById(hovered.current);
      if (node.empty()) return;
      e.preventDefault();
      e.stopPropagation();
      const now = Number(node.data('size')) || DEFAULT_NODE_SIZE;
      const size = Math.min(MAX_NODE_SIZE, Math.max(MIN_NODE_SIZE, now + (e.deltaY < 0 ? 5 : -5)));
      nodeSizes.current.set(node.id(), size);
      node.data('size', size);
    };
    el.addEventListener('wheel', onWheel, { capture: true, passive: false });
    return () => el.removeEventListener('wheel', onWheel, { capture: true });
  }, [cy]);

  // A number handed over by another view.
  useEffect(() => {
    const target = src.targetNodeForGraphView;
    if (!(cy || gl) || !target || rebuilt + glRebuilt === 0) return;
    const node = cy?.getElementById(target);
    if (gl ? drawnNodes.has(target) : node && node.nonempty() && node.visible()) {
      if (gl) {
        gl.select([target]);
        gl.fit([target]);
      } else if (cy && node) {
        cy.elements().unselect();
        node.select();
        cy.animate({ fit: { eles: node, padding: 150 }, duration: 500 });
      }
      showStatus(`Node ${target} highlighted.`);
    } else if (src.graphData.nodes.some((n) => n.data.id === target)) {
      showStatus(`Node ${target} found but is currently hidden or filtered out.`);
    } else {
      showStatus(`Node ${target} not found in the current graph view. It might be filtered out by timeline or other active filters.`);
    }
    src.setTargetNodeForGraphView(null);
  }, [cy, gl, rebuilt, glRebuilt, drawnNodes, src, showStatus]);

  // Playback: 50 steps, one every 100 / speed ms.
  const playFrom = useRef<TimeWindow | null>(null);
  useEffect(() => {
    if (!playback.isPlaying || !playFrom.current) return;
    let step = 0;
    const full = playFrom.current;
    const timer = setInterval(() => {
      step++;
      setTimeWindow(playbackWindow(full, step));
      if (step >= PLAYBACK_STEPS) {
        clearInterval(timer);
        setPlayback((p) => ({ ...p, isPlaying: false }));
      }
    }, playbackInterval(playback.speed));
    return () => clearInterval(timer);
  }, [playback.isPlaying, playback.speed]);

  // Mini map: the viewport at a tenth, at once and every 800 ms.
  useEffect(() => {
    if (!miniMap || !(cy || gl)) return;
    const take = () => {
      if (gl) {
        const { nodes, edges } = cdrRenderElements(elementsRef.current);
        setMiniImage(drawGraphPicture(nodes, edges, gl.positions(), '#ffffff', 0.1).toDataURL('image/png'));
      } else if (isLive(cy)) setMiniImage(cy.png({ full: false, scale: 0.1, bg: '#ffffff' }));
    };
    take();
    // The whole graph is drawn for the WebGL one, so less often.
    const timer = setInterval(take, gl ? 2000 : 800);
    return () => clearInterval(timer);
  }, [miniMap, cy, gl]);

  useEffect(() => {
    const onChange = () => {
      setFullscreen(document.fullscreenElement === wrapper.current);
      setTimeout(() => {
        if (!isLive(cy)) return;
        cy.resize();
        cy.fit(undefined, 50);
      }, 150);
    };
    document.addEventListener('fullscreenchange', onChange);
    return () => document.removeEventListener('fullscreenchange', onChange);
  }, [cy]);

  // ---------- tools ----------
  const fitTo = (ids: string[]) => {
    if (gl) {
      gl.select(ids);
      if (ids.length > 0) gl.fit(ids);
      return;
    }
    if (!cy) return;
    cy.elements().unselect();
    const eles = cy.collection();
    for (const id of ids) eles.merge(cy.getElementById(id));
    eles.select();
    if (eles.nonempty()) cy.animate({ fit: { eles, padding: 150 }, duration: 500 });
  };
  const onFind = () => {
    if (!findText.trim()) {
      setFindMessage(null);
      return;
    }
    const ids = findNodeIds(findText, nodesOf(elements), src.customNodeLabels);
    fitTo(ids);
    setFindMessage(findNodeMessage(findText, ids.length));
  };
  const onFindPath = (source: string, target: string) => {
    if (!source.trim() || !target.trim()) {
      setPathMessage('Source and Target nodes are required.');
      return;
    }
    setPath(null);
    const nodes = nodesOf(elements);
    const s = source.trim();
    const t = target.trim();
    if (!nodes.some((n) => n.id === s) || !nodes.some((n) => n.id === t)) {
      setPathMessage('Source or Target node not found in graph.');
      return;
    }
    const found = findDirectedPath(nodes, edgesOf(elements), s, t);
    if (found) {
      setPath(found);
      setPathMessage(`Path found with ${found.nodeIds.length + found.edgeIds.length} elements.`);
    } else {
      setPathMessage('No directed path found between Source and Target.');
    }
  };
  const onAdvancedSearch = () => {
    const ids = matchAdvanced(advanced, nodesOf(elements));
    fitTo(ids);
    setAdvancedMessage(ids.length > 0 ? `${ids.length} node(s) found.` : 'No nodes match the search criteria.');
  };
  const onSaveFilter = () => {
    const name = window.prompt('Enter filter name:')?.trim();
    if (!name) return;
    setSavedFilters((l) => [...l.filter((f) => f.name !== name), { name, filters: advanced }]);
    setAdvancedMessage(`Filter "${name}" saved.`);
    setTimeout(() => setAdvancedMessage(null), 2000);
  };
  const usageTypes = useMemo(() => [...new Set(src.graphData.edges.map((e) => e.data.usageType))].sort(), [src.graphData]);

  const computeMetrics = async (kind: 'communities' | 'centrality') => {
    if (kind === 'communities' && communities) return setShowCommunities((v) => !v);
    if (kind === 'centrality' && centrality) return setShowCentrality((v) => !v);
    if (src.graphData.nodes.length === 0 || src.graphData.edges.length === 0) {
      if (kind === 'centrality') showStatus('Graph data is not ready.');
      return;
    }
    setMetricsBusy(true);
    metricsRun.current?.abort();
    const run = new AbortController();
    metricsRun.current = run;
    try {
      const answer =
        metricsAnswer.current ??
        (await src.requestGraphMetrics(
          (done, workers) => showStatus(`Computing graph metrics on ${workers} workers: ${Math.floor(done * 100)}%`, 0),
          run.signal,
        ));
      metricsAnswer.current = answer;
      if (kind === 'communities') {
        setCommunities(answer.communities);
        setShowCommunities(true);
        showStatus(`Detected ${answer.communities.length} communities.`);
      } else {
        setCentrality(answer.metrics);
        setShowCentrality(true);
        showStatus('Centrality metrics calculated successfully.');
      }
    } catch (e) {
      if (run.signal.aborted) return;
      console.error('Error computing graph metrics:', e);
      const text = e instanceof Error && e.message ? e.message : '';
      showStatus(text || (kind === 'communities' ? 'Error detecting communities.' : 'Error calculating centrality metrics.'));
    } finally {
      if (metricsRun.current === run) {
        metricsRun.current = null;
        setMetricsBusy(false);
      }
    }
  };

  const onExport = async (kind: CdrGraphExport) => {
    setExportMenu(false);
    if (gl) {
      const at = gl.positions();
      const { nodes, edges } = cdrRenderElements(elementsRef.current);
      await exportCdrPicture({
        png: (bg) => gl.png(bg),
        svg: (bg) => graphPictureSvg(nodes, edges, at, bg),
        document: () => ({
          elements: {
            nodes: elementsRef.current.nodes.map((n) => ({ data: n.data, position: at.get(n.data.id) ?? { x: 0, y: 0 }, selected: false })),
            edges: elementsRef.current.edges.map((e) => ({ data: e.data })),
          },
          zoom: gl.zoom(),
          pan: { x: 0, y: 0 },
          style: [],
          renderer: 'webgl',
        }),
      }, kind, showStatus);
    } else if (cy) await exportCdrGraph(cy, kind, showStatus);
  };

  const highlightAiNode = (id: string) => {
    if (gl) {
      if (drawnNodes.has(id)) {
        gl.select([id]);
        gl.fit([id]);
      } else showStatus(`Node ${id} is currently not visible in the graph.`);
      return;
    }
    if (!cy) return;
    cy.stop(true, true);
    cy.nodes().removeClass('ai-highlight');
    const node = cy.getElementById(id);
    if (node.nonempty() && node.visible()) {
      cy.animate({ fit: { eles: node, padding: 150 }, duration: 500 });
      node.addClass('ai-highlight');
    } else {
      showStatus(`Node ${id} is currently not visible in the graph.`);
    }
  };

  const toggleFullscreen = async () => {
    const el = wrapper.current;
    if (!el) return;
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else if (!el.requestFullscreen) showStatus('Fullscreen mode is not supported by your browser.');
      else await el.requestFullscreen();
    } catch (e) {
      showStatus(`Could not enter full-screen mode: ${e instanceof Error ? e.message : String(e)}`);
    }
  };

  const relayout = (name: string) => {
    if (gl) runGlLayout(name);
    else if (cy) runLayout(cy, name);
  };
  const degreeOf = (id: string) => {
    if (!drawnNodes.has(id)) return 0;
    let d = 0;
    // Loops left out, as the canvas library counts.
    for (const e of elementsRef.current.edges) if (e.data.source !== e.data.target) d += (e.data.source === id ? 1 : 0) + (e.data.target === id ? 1 : 0);
    return d;
  };
  const layoutLabel = GRAPH_LAYOUTS.find(([id]) => id === src.activeGraphLayout)?.[1] ?? src.activeGraphLayout;
  const visibleNodes = elements.nodes.length;
  const toolButton = (key: string, label: string, title: string, active: boolean, onClick: () => void, disabled = false) => (
    <button key={key} type="button" className={`btn btn-small graph-tool${active ? ' active' : ''}`} title={title} aria-pressed={active}
      disabled={disabled} onClick={onClick}>
      {label}
    </button>
  );
  const neighbourTitle = focusId ? 'Show All (click background to exit)' : neighbourMode ? 'Click a node to see its neighborhood' : 'Neighborhood View - click node to focus';

  return (
    <div className={`graph-view cdr-graph-view${fullscreen ? ' graph-fullscreen' : ''}`} ref={wrapper} data-testid="cdr-graph"
      data-graph-state={(gl ? glRebuilt === 0 : building) ? 'building' : (gl ? glBusyLayout : busyLayout) ? 'layout' : 'idle'} data-renderer={renderer}>
      <div className="graph-header">
        <h2>Call Network Graph</h2>
        <span className="graph-counts" data-testid="graph-counts">
          {visibleNodes} nodes, {elements.edges.length} links
        </span>
        {perfMode && perfLevel !== 'high' && <span className="graph-perf-level">⚡ {perfLevel}</span>}
        {src.isGraphDataTrimmed && <span className="graph-trimmed">The dataset is too large, showing the first 50,000 records. Apply filters for a complete view.</span>}
      </div>
      <div className="graph-toolbar" role="toolbar">
        <form className="graph-find" onSubmit={(e) => { e.preventDefault(); onFind(); }}>
          <input type="search" placeholder="Find Node" aria-label="Find Node" value={findText} onChange={(e) => setFindText(e.target.value)} />
          <button type="submit" className="btn btn-small">Search</button>
        </form>
        {toolButton('path', 'Path', 'Find Path (Shortest Path)', panel === 'path', () => setPanel((p) => (p === 'path' ? null : 'path')))}
        {toolButton('time', 'Time', 'Timeline', panel === 'time', () => {
          setPanel((p) => (p === 'time' ? null : 'time'));
          setTimeWindow((w) => clampTimeWindow(w, range));
        })}
        {toolButton('highlight', 'Highlight', 'Highlight', panel === 'highlight', () => setPanel((p) => (p === 'highlight' ? null : 'highlight')))}
        {toolButton('advanced', 'Advanced', 'Advanced Search', panel === 'advanced', () => setPanel((p) => (p === 'advanced' ? null : 'advanced')))}
        {toolButton('communities', metricsBusy ? '…' : 'Communities', 'Cluster Detection', showCommunities, () => void computeMetrics('communities'), metricsBusy)}
        {toolButton('centrality', metricsBusy ? '…' : 'Centrality', 'Centrality Score', showCentrality, () => void computeMetrics('centrality'), metricsBusy)}
        {toolButton('neighborhood', 'Neighborhood', neighbourTitle, neighbourMode, () => { setNeighbourMode((m) => !m); setFocusId(null); })}
        {toolButton('map', 'Map', 'Mini Map', miniMap, () => setMiniMap((m) => !m))}
        {toolButton('perf', 'Perf', 'Performance', perfMode, () => setPerfMode((m) => !m))}
        <span className="graph-toolbar-gap" />
        <button type="button" className="btn btn-small" onClick={() => (gl ? gl.fit() : cy?.fit(undefined, 50))}>Fit</button>
        <button type="button" className="btn btn-small" onClick={() => relayout(src.activeGraphLayout)}>Rerun</button>
        <button type="button" className="btn btn-small" onClick={() => { src.clearAllNodePositions(); relayout(src.activeGraphLayout); }}>Reset</button>
        <div className="graph-menu-anchor">
          <button type="button" className="btn btn-small" aria-haspopup="menu" aria-expanded={layoutMenu} onClick={() => setLayoutMenu((v) => !v)}>
            Layout: {layoutLabel}
          </button>
          {layoutMenu && (
            <div className="graph-dropdown" role="menu">
              {GRAPH_LAYOUTS.map(([id, label]) => (
                <MenuItem key={id} onClick={() => { setLayoutMenu(false); src.setActiveGraphLayout(id); relayout(id); }}>{label}</MenuItem>
              ))}
            </div>
          )}
        </div>
        <div className="graph-menu-anchor">
          <button type="button" className="btn btn-small graph-export-button" aria-haspopup="menu" aria-expanded={exportMenu} onClick={() => setExportMenu((v) => !v)}>
            Export
          </button>
          {exportMenu && (
            <div className="graph-dropdown" role="menu">
              <MenuItem onClick={() => void onExport('png')}>PNG</MenuItem>
              <MenuItem onClick={() => void onExport('svg')}>SVG</MenuItem>
              <MenuItem onClick={() => void onExport('pdf')}>PDF</MenuItem>
              <MenuItem onClick={() => void onExport('video')}>Video</MenuItem>
              <MenuItem onClick={() => void onExport('json')}>JSON</MenuItem>
            </div>
          )}
        </div>
        <button type="button" className="btn btn-primary btn-small" onClick={() => setAiOpen(true)}>AI Insights</button>
        <button type="button" className="btn btn-small" onClick={() => void toggleFullscreen()}>{fullscreen ? 'Exit Fullscreen' : 'Fullscreen'}</button>
      </div>
      {findMessage && <div className="graph-find-message" data-testid="find-message">{findMessage}</div>}
      {panel === 'path' && <PathPanel onFind={onFindPath} onClear={() => { setPath(null); setPathMessage(null); }} message={pathMessage} />}
      {panel === 'time' && (
        <TimePanel range={range} window={timeWindow} onWindow={setTimeWindow} playback={playback}
          onPlay={() => {
            const w = timeWindow ?? (range ? { start: range.min, end: range.max } : null);
            if (!w) return;
            playFrom.current = w;
            setPlayback((p) => ({ ...p, isPlaying: true }));
          }}
          onPause={() => setPlayback((p) => ({ ...p, isPlaying: false }))}
          onSpeed={(speed) => setPlayback((p) => ({ ...p, speed }))} />
      )}
      {panel === 'highlight' && (
        <HighlightPanel criteria={highlight} usageTypes={usageTypes} onChange={setHighlight} onApply={() => setHighlightOn(true)}
          onClear={() => { setHighlightOn(false); setHighlight(emptyHighlightCriteria()); }} message={highlightResult?.message ?? null} />
      )}
      {panel === 'advanced' && (
        <AdvancedPanel criteria={advanced} onChange={setAdvanced} onSearch={onAdvancedSearch} saved={savedFilters} onSave={onSaveFilter}
          onLoad={(f) => { setAdvanced(f.filters); setAdvancedMessage('Filter loaded.'); setTimeout(() => setAdvancedMessage(null), 2000); }}
          message={advancedMessage} />
      )}
      {showCommunities && communities && <CommunitiesPanel communities={communities} />}
      {showCentrality && centrality && <CentralityPanel metrics={centrality} />}
      {fallback && <div className="graph-status" role="status">{fallback}</div>}
      {(status || busyLayout || glBusyLayout) && <div className="graph-status" role="status">{status ?? busyLayout ?? glBusyLayout}</div>}
      <div className="graph-body">
        <div className="graph-palette" aria-label="Tools">
          <button type="button" className={`btn btn-small${paletteOpen === 'edgeColor' ? ' active' : ''}`} onClick={() => setPaletteOpen((p) => (p === 'edgeColor' ? null : 'edgeColor'))}>Edge Color</button>
          {paletteOpen === 'edgeColor' && (
            <ColorPicker title="Edge Color" colors={GRAPH_PALETTE.slice(0, 15)} onPick={(color) => { setTool({ kind: 'edgeColor', color }); setPaletteOpen(null); }} />
          )}
          <button type="button" className={`btn btn-small${paletteOpen === 'icon' ? ' active' : ''}`} onClick={() => setPaletteOpen((p) => (p === 'icon' ? null : 'icon'))}>Node Icon</button>
          {paletteOpen === 'icon' && <IconPicker title="Node Icon" onPick={(icon) => { setTool({ kind: 'icon', icon }); setPaletteOpen(null); }} />}
          <button type="button" className="btn btn-small" onClick={() => { if (gl) gl.select([]); else cy?.elements().unselect(); setTool(null); }}>Clear Selection</button>
          {tool && <span className="graph-tool-active">{tool.kind === 'edgeColor' ? 'Click an edge' : 'Click a node'}</span>}
        </div>
        <div className="graph-canvas-wrap" onContextMenu={(e) => e.preventDefault()}>
          {renderer === 'webgl'
            ? <div className="graph-canvas" ref={glContainer} data-testid="graph-canvas" data-renderer="webgl" />
            : <div className="graph-canvas" ref={container} data-testid="graph-canvas" data-renderer="canvas" />}
          {tooltip && !menu && <GraphTooltip at={tooltip.at} rows={tooltip.rows} />}
          {menu && (
            <CdrElementMenu menu={menu} src={src} selected={selectedCount()} onMenu={setMenu} onHideSelected={hideSelected}
              onRename={(id, at) => {
                const initial = src.customNodeLabels.get(id) ?? String((gl ? drawnNodes.get(id)?.label : isLive(cy) ? cy.getElementById(id).data('label') : null) ?? id).split('\n')[0];
                setLabelEdit({ at, id, initial });
                setMenu(null);
              }} />
          )}
          {labelEdit && (
            <LabelEditor at={labelEdit.at} initial={labelEdit.initial} onClose={() => setLabelEdit(null)}
              onSave={(text) => {
                const t = text.trim();
                if (t) src.setCustomNodeLabel(labelEdit.id, t);
                else src.removeCustomNodeLabel(labelEdit.id);
                setLabelEdit(null);
              }} />
          )}
          {miniMap && (
            <div className="graph-minimap">
              <div className="graph-minimap-title">Mini Map</div>
              {miniImage && <img src={miniImage} alt="Mini Map" />}
            </div>
          )}
        </div>
      </div>
      <SnaInsightsPanel open={aiOpen} onClose={() => setAiOpen(false)} graphData={src.graphData} degreeOf={degreeOf} onHighlightNode={highlightAiNode} />
    </div>
  );
}


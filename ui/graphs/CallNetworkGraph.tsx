// The drawn call network: the toolbar, context menus, tool tips, analysis
// tools and exports over one of two drawings (the canvas in
// useCdrCanvasGraph, WebGL in useCdrWebglGraph), which hand it the same
// pointer events. Everything the investigator sets lives in the CDR store;
// this piece keeps only what is transient (menus, panels, tool results).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { formatEpochDateTime } from '../base/dateUtils';
import {
  buildCdrElements, clampTimeWindow, GRAPH_PALETTE, nodeMetricsOf, performanceLevelAt, sameAsFirst, type CdrElementOptions, type DrawnElements,
  type FirstElements, type LinkMode, type PerformanceLevel,
} from './cdrGraphElements';

import {
  edgeTooltipRows, emptyHighlightCriteria, evaluateHighlight, neighbourhoodOf, nodeTooltipRows, tooltipPosition, type HighlightCriteria,
} from './graphTools';
import { GRAPH_LAYOUTS } from './graphLayouts';
import { cdrPictureSource, exportCdrGraph, exportCdrPicture, type CdrGraphExport } from './cdrGraphExports';
import type { CdrGraphSource } from './useCdrGraphSource';
import { useStatus } from './useStatus';
import { isLive } from './useCytoscape';
import { ColorPicker, GraphTooltip, IconPicker, LabelEditor, MenuItem, type MenuPlace, type TooltipRow } from './GraphMenus';
import { CdrElementMenu, type CdrElementMenuState as Menu } from './CdrElementMenu';
import { AdvancedPanel, CentralityPanel, CommunitiesPanel, HighlightPanel, PathPanel, TimePanel } from './GraphToolPanels';
import { SnaInsightsPanel } from './SnaInsightsPanel';
import { LEAN_ELEMENTS } from './graphLimits';
import { saveLinkMode, readLinkMode } from './cdrElementsAhead';
import { chooseRenderer, rendererSetting, webglAvailable, type GraphPointer, type GraphRendererEvents, type RendererKind } from './graphRenderer';
import { useCdrWebglGraph } from './useCdrWebglGraph';
import { useCdrCanvasGraph } from './useCdrCanvasGraph';
import { useCdrGraphMetrics } from './useCdrGraphMetrics';
import { useCdrGraphSearch } from './useCdrGraphSearch';
import { useCdrGraphTimeline } from './useCdrGraphTimeline';
import { cdrMarks, cdrRenderElements } from './cdrRenderElements';
import { drawGraphPicture } from './graphPicture';
import './graphs.css';
import { markSpan } from './graphMarks';

/** A graph this large opens in performance mode, so it is drawn in batches and the window stays responsive. */
export const AUTO_PERF_ELEMENTS = LEAN_ELEMENTS;

type Tool = { kind: 'edgeColor'; color: string } | { kind: 'icon'; icon: string } | null;

type Panel = 'path' | 'time' | 'highlight' | 'advanced' | null;

const nodesOf = (els: DrawnElements) => els.nodes.map((n) => n.data);
const edgesOf = (els: DrawnElements) => els.edges.map((e) => e.data);

export function CallNetworkGraph({ src, first = null }: { src: CdrGraphSource; first?: FirstElements | null }) {
  // From the first render to its effects: the view's own share of the first drawing.
  const [renderAt] = useState(() => performance.now());
  useEffect(() => markSpan('view', renderAt), [renderAt]);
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
  // One link per pair by default; the setting draws one per usage type (kept for the next visit).
  const [linkMode, setLinkMode] = useState<LinkMode>(readLinkMode);
  const toggleLinkMode = () => setLinkMode((m) => {
    const next: LinkMode = m === 'type' ? 'pair' : 'type';
    saveLinkMode(next);
    return next;
  });
  const [neighbourMode, setNeighbourMode] = useState(false);
  const [focusId, setFocusId] = useState<string | null>(null);
  const [miniMap, setMiniMap] = useState(false);
  const [miniImage, setMiniImage] = useState<string | null>(null);
  const [highlight, setHighlight] = useState<HighlightCriteria>(emptyHighlightCriteria);
  const [highlightOn, setHighlightOn] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const nodeSizes = useRef(new Map<string, number>());

  const level: PerformanceLevel = perfMode ? perfLevel : 'high';
  const { range, timeWindow, setTimeWindow, playback, setPlayback, play } = useCdrGraphTimeline(src.graphData);

  const focus = useMemo(() => (focusId ? neighbourhoodOf(focusId, src.graphData.edges.map((e) => e.data)) : null), [focusId, src.graphData]);
  const { communities, centrality, showCommunities, showCentrality, metricsBusy, computeMetrics } = useCdrGraphMetrics(src, showStatus);
  const metrics = useMemo(() => nodeMetricsOf(communities, centrality), [communities, centrality]);
  // The first drawing's elements may come made (in slices, by the view); used once, when nothing changed since.
  const firstRef = useRef(first);
  const elements = useMemo(() => {
    const o: CdrElementOptions = {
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
      linkMode,
    };
    const made = firstRef.current;
    firstRef.current = null;
    return made && made.graph === src.graphData && sameAsFirst(made.options, o) ? made.elements : buildCdrElements(src.graphData, o);
  },
    [src.graphData, src.hiddenNodeIds, src.hiddenEdgeIds, src.customNodeLabels, src.customNodeColors, src.customNodeBaseIcons,
      src.customEdgeColors, timeWindow, panel, playback.isPlaying, level, focus, metrics, linkMode],
  );
  const elementsRef = useRef(elements);
  elementsRef.current = elements;
  const {
    findText, setFindText, findMessage, path, setPath, pathMessage, setPathMessage, advanced, setAdvanced, advancedMessage, setAdvancedMessage,
    savedFilters, onFind, onFindPath, onAdvancedSearch, onSaveFilter,
  } = useCdrGraphSearch(elements, src.customNodeLabels, (ids) => fitTo(ids));
  // Filled by loops: a pair array per element first doubles the work on a large graph.
  const drawnNodes = useMemo(() => {
    const out = new Map<string, DrawnElements['nodes'][number]['data']>();
    for (const n of elements.nodes) out.set(n.data.id, n.data);
    return out;
  }, [elements]);
  const drawnEdges = useMemo(() => {
    const out = new Map<string, DrawnElements['edges'][number]['data']>();
    for (const e of elements.edges) out.set(e.data.id, e.data);
    return out;
  }, [elements]);

  // ---------- the drawing: WebGL or the canvas, with the same pointer events ----------
  const pointerEvents: GraphRendererEvents = {
    tap: (p) => onTap(p),
    context: (p) => onContext(p),
    hover: (p) => onHover(p),
    viewport: () => {
      setMenu(null);
      if (perfModeRef.current && glRef.current) setPerfLevel(performanceLevelAt(glRef.current.zoom()));
    },
    moved: (p) => glRef.current && srcRef.current.setNodePositions([...p]), // the canvas stores its own
  };
  const { gl, runLayout: runGlLayout, busyLayout: glBusyLayout, rebuilt: glRebuilt, rebuilding: glRebuilding } = useCdrWebglGraph({
    container: glContainer, enabled: renderer === 'webgl', elements, srcRef, isLoading: src.isLoading, events: pointerEvents,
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

  const highlightResult = useMemo(
    () => (highlightOn ? evaluateHighlight(highlight, nodesOf(elements), edgesOf(elements), src.filesToAnalyze.map((f) => f.id)) : null),
    [highlightOn, highlight, elements, src.filesToAnalyze],
  );
  const { cy, rebuilt, building, busyLayout, runLayout } = useCdrCanvasGraph({
    container, wrapper, enabled: renderer === 'canvas', srcRef, elements, isLoading: src.isLoading, large, perfMode, onPerfLevel: setPerfLevel,
    path, highlight: highlightResult, nodeSizes, events: pointerEvents, showStatus,
  });

  // ---------- marks on WebGL: path, highlight (the canvas marks its own) ----------
  useEffect(() => {
    gl?.mark(cdrMarks(elements, path, highlightResult));
  }, [gl, elements, path, highlightResult, glRebuilt]);
  // ---------- interaction ----------
  const closeMenus = useCallback(() => {
    setMenu(null);
    setLabelEdit(null);
  }, []);
  function onTap(p: GraphPointer) {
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
  function onContext(p: GraphPointer) {
    setTooltip(null);
    if (!(gl || cy) || !p.target) {
      closeMenus();
      return;
    }
    const { kind, id } = p.target;
    if (gl) {
      if (!gl.selected().includes(id)) gl.select([id]);
    } else if (cy) {
      const el = cy.getElementById(id);
      if (!el.selected()) {
        cy.elements().unselect();
        el.select();
      }
    }
    if (kind === 'node') {
      const label = String(drawnNodes.get(id)?.displayLabel ?? id).split('\n')[0];
      setMenu({ kind: 'node', at: p.at, id, label: label || id });
    } else {
      setMenu({ kind: 'edge', at: p.at, id });
    }
  }
  function onHover(p: GraphPointer) {
    if (!p.target) {
      setTooltip(null);
      return;
    }
    const box = (gl ? glContainer : container).current?.getBoundingClientRect();
    const at = tooltipPosition(p.at, { width: box?.width ?? 1000, height: box?.height ?? 800 });
    const node = p.target.kind === 'node' ? drawnNodes.get(p.target.id) : undefined;
    const edge = p.target.kind === 'edge' ? drawnEdges.get(p.target.id) : undefined;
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
  const usageTypes = useMemo(() => {
    const seen = new Set<string>();
    for (const e of src.graphData.edges) seen.add(e.data.usageType);
    return [...seen].sort();
  }, [src.graphData]);

  const onExport = async (kind: CdrGraphExport) => {
    setExportMenu(false);
    if (gl) await exportCdrPicture(cdrPictureSource(gl, elementsRef.current), kind, showStatus);
    else if (cy) await exportCdrGraph(cy, kind, showStatus);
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
      data-graph-state={(gl ? glRebuilt === 0 || glRebuilding : building) ? 'building' : (gl ? glBusyLayout : busyLayout) ? 'layout' : 'idle'} data-renderer={renderer}>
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
        {toolButton('linkTypes', 'Per type', 'One link per usage type (off: one link per pair)', linkMode === 'type', toggleLinkMode)}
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
          onPlay={play}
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
      {showCentrality && centrality && <CentralityPanel metrics={centrality} labelOf={(id) => src.customNodeLabels.get(id)?.trim() || undefined} />}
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
        <div className="graph-canvas-wrap" onContextMenu={(e) => e.preventDefault()} onMouseLeave={() => setTooltip(null)}>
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


// The WebGL back end of the graph renderer: sigma over a graphology graph.
// Sizes are in graph units as on the canvas back end, so they scale with the
// zoom; sigma's y axis points up, so y is flipped on the way in and out.
import Graph from 'graphology';
import Sigma, { Camera } from 'sigma';
import { createNormalizationFunction, graphExtent, matrixFromCamera, zIndexOrdering } from 'sigma/utils';
import {
  drawDiscNodeLabel, drawStraightEdgeLabel, EdgeArrowProgram, EdgeLineProgram, EdgeRectangleProgram, NodeCircleProgram, NodePointProgram,
  type EdgeProgramType, type NodeProgramType,
} from 'sigma/rendering';
import type { Position } from './graphLayouts';
import type { GraphMark, GraphPointer, GraphRenderer, GraphRendererEvents, GraphTarget, RenderEdge, RenderNode } from './graphRenderer';
import { canvasBlob, drawGraphPicture } from './graphPicture';
import type { LayoutRequest } from './layoutOnWorker';
import { markSpan } from './graphMarks';
import { runSliced, runToEnd, type Steps } from '../base/slicedWork';
import { LABEL_SCREEN_PX } from './labelsByZoom';
import { frameWriter, holdPaint, releasePaint, sigmaFrameSink, type FrameWriter } from './frameWriter';
import { drawsHairlines } from './graphLimits';

/** Node labels show from this zoom on, edge labels from the second, as on the canvas. */
const LABEL_ZOOM = 0.7;
/** Elements added to the renderer's graph between two looks at the clock. */
const DRAW_STEP = 1_024;
/** Elements sigma indexes between two looks at the clock (each costs it more than adding one to a graph). */
const INSTALL_STEP = 256;
/** Elements of sigma's processing between two looks at the clock. */
const PROCESS_STEP = 1_024;
const EDGE_LABEL_ZOOM = 0.8;
const SELECTED = '#eab308';
const FIT_PADDING = 50;
// The canvas draws a dimmed element at opacity 0.15 over its light background.
const DIMMED = '#e2e8f0';
const NODE_MARK: Partial<Record<GraphMark, string>> = { dimmed: DIMMED, highlighted: '#FF6347', path: '#fcd34d' };
const EDGE_MARK: Partial<Record<GraphMark, string>> = { dimmed: DIMMED, highlighted: '#FF6347', path: '#f59e0b' };

/** A program of the drawing made ahead of its first use (its shaders compiled), with the canvas it draws on. */
interface WarmableProgram { canvas: unknown; type: string; warm(): void; pick(): void }

/** What sigma hands its programs for a paint (the fields the picking pass reads). */
interface PaintParams { width: number; height: number; pixelRatio: number; downSizingRatio: number }
/** A program of sigma as seen from here: its picking pass and the calls that draw one pass. */
interface ProgramPart {
  pickProgram: { gl: WebGLRenderingContext | WebGL2RenderingContext } | null;
  hasNothingToRender(): boolean;
  bindProgram(info: unknown): void;
  renderProgram(params: unknown, info: unknown): void;
  unbindProgram(info: unknown): void;
}
/** The programs that draw: a compound one (an arrow: its line and its head) draws through its parts. */
function partsOf(program: unknown): ProgramPart[] {
  const parts = (program as { programs?: ProgramPart[] }).programs;
  return Array.isArray(parts) ? parts : [program as ProgramPart];
}

/**
 * A program that compiles its shaders only once elements of its type are
 * drawn: sigma makes every program it knows when it starts (a dozen, each a
 * slow compile under a software renderer) while a chart uses two or three.
 * Each one made is listed in `made`, so its compiling can also be done ahead
 * of the paint that needs it, in a turn of the page of its own (`warm`).
 */
function lazyProgram<T extends NodeProgramType | EdgeProgramType>(Program: T, type: string, made: WarmableProgram[]): T {
  type Made = InstanceType<T> & { reallocate(capacity: number): void; process(...args: unknown[]): void; render(params: unknown): void; kill(): void };
  class Lazy implements WarmableProgram {
    private made: Made | null = null;
    private unpicked: PaintParams | null = null;
    readonly type = type;
    constructor(private readonly args: ConstructorParameters<T>) {
      made.push(this);
    }
    get canvas(): unknown {
      return (this.args[0] as { canvas?: unknown } | undefined)?.canvas;
    }
    private program(): Made {
      if (this.made) return this.made;
      const at = performance.now();
      this.made = new (Program as unknown as new (...a: unknown[]) => Made)(...this.args);
      markSpan('program', at);
      return this.made;
    }
    warm() {
      this.program();
    }
    get drawLabel() { return (this.made as { drawLabel?: unknown } | null)?.drawLabel; }
    get drawHover() { return (this.made as { drawHover?: unknown } | null)?.drawHover; }
    reallocate(capacity: number) {
      if (capacity > 0 || this.made) this.program().reallocate(capacity);
    }
    process(...args: unknown[]) {
      this.program().process(...args);
    }
    render(params: unknown) {
      const made = this.made;
      if (!made) return;
      // The picking pass is left out of the paint (sigma would draw every
      // element a second time into its picking buffer on each frame): it is
      // drawn from the same frame's settings when the pointer is looked up.
      const parts = partsOf(made);
      const picks = parts.map((p) => p.pickProgram);
      for (const p of parts) p.pickProgram = null;
      try {
        made.render(params);
      } finally {
        parts.forEach((p, i) => { p.pickProgram = picks[i]; });
      }
      this.unpicked = params as PaintParams;
    }
    /** Draws the last paint's picking pass, once, before sigma reads a pixel of it. */
    pick() {
      const params = this.unpicked;
      if (!params || !this.made) return;
      this.unpicked = null;
      for (const p of partsOf(this.made)) {
        const pick = p.pickProgram;
        if (!pick || p.hasNothingToRender()) continue;
        pick.gl.viewport(0, 0, (params.width * params.pixelRatio) / params.downSizingRatio, (params.height * params.pixelRatio) / params.downSizingRatio);
        p.bindProgram(pick);
        p.renderProgram({ ...params, pixelRatio: params.pixelRatio / params.downSizingRatio }, pick);
        p.unbindProgram(pick);
      }
    }
    kill() {
      this.made?.kill();
    }
  }
  return function (this: unknown, ...args: ConstructorParameters<T>) {
    return new Lazy(args);
  } as unknown as T;
}

interface NodeAttributes { x: number; y: number; size: number; color: string; label: string; type: string; base: RenderNode }
interface EdgeAttributes { size: number; color: string; type: string; label: string; base: RenderEdge }

/** A link's attributes in sigma's graph: arrows drawn as such, other links as `line` (a band or a hairline). */
function linkAttributes(e: RenderEdge, line: string): EdgeAttributes {
  return { size: e.width / 2, color: e.color, type: e.arrow ? 'arrow' : line, label: e.label ?? '', base: e };
}

/** The nodes of `graph` in a graph of their own, sharing their attribute objects. */
function nodesOf(graph: Graph<NodeAttributes, EdgeAttributes>): Graph<NodeAttributes, EdgeAttributes> {
  const out = new Graph<NodeAttributes, EdgeAttributes>({ multi: true, type: 'directed', allowSelfLoops: true });
  graph.forEachNode((id, a) => { out.addNode(id, a); });
  return out;
}

export function createSigmaRenderer(container: HTMLElement, events: GraphRendererEvents, options: { lean?: boolean; labelsByZoom?: boolean } = {}): GraphRenderer {
  const newGraph = () => new Graph<NodeAttributes, EdgeAttributes>({ multi: true, type: 'directed', allowSelfLoops: true });
  let graph = newGraph();
  // While a layout moves a large graph, sigma draws this one: the same nodes
  // (the very attribute objects, so positions written in place show in both)
  // without links, since sigma writes and uploads every link on each frame.
  let bare: Graph<NodeAttributes, EdgeAttributes> | null = null;
  let killed = false;
  const selection = new Set<string>();
  let marks: ReadonlyMap<string, GraphMark> | null = null;
  // Pixels per graph unit when the camera shows the whole graph (ratio 1): the
  // widths of selected and marked links are set in pixels.
  let unit = 1;
  // Labels drawn at the current zoom; sigma draws them every frame while shown.
  let nodeLabels = false;
  let edgeLabels = false;
  let hasEdgeLabels = false;
  let hovered: string | null = null;
  let selectedNodes = false;
  let nodes: readonly RenderNode[] = [];
  let edges: readonly RenderEdge[] = [];
  // While a layout frame is written in slices: where the drawing shows a node, given its position (the
  // frame fitted into the box of the drawing's last processing, which partial redraws keep).
  let shown: ((p: Position) => Position) | null = null;
  let writer: FrameWriter | null = null;
  let order: string[] | null = null;
  // The largest drawings move without links in the very graph sigma draws, and get them at the layout's end,
  // added in slices with sigma's paint held: sigma handles each added link on its own, so the one processing
  // left at the end no longer reads every node and link into its caches first. These are the links not yet added.
  let pendingEdges: readonly RenderEdge[] | null = null;
  let linking: AbortController | null = null;
  // Whether such a drawing's nodes are being added to the graph sigma draws, its paint held.
  let filling = false;
  const stopLinking = () => {
    if (filling) {
      filling = false;
      releasePaint(sigma);
    }
    if (!linking) return;
    linking.abort();
    linking = null;
    releasePaint(sigma);
  };
  const sigmaAt = performance.now();
  const programs: WarmableProgram[] = [];
  const sigma = new Sigma(graph, container, {
    nodeProgramClasses: { circle: lazyProgram(NodeCircleProgram, 'circle', programs), square: lazyProgram(NodePointProgram, 'square', programs), dot: lazyProgram(NodePointProgram, 'dot', programs) },
    edgeProgramClasses: { line: lazyProgram(EdgeRectangleProgram, 'line', programs), arrow: lazyProgram(EdgeArrowProgram, 'arrow', programs), hairline: lazyProgram(EdgeLineProgram, 'hairline', programs) },
    // A large graph moves without its links and labels, as on the canvas, and gets them back when it rests.
    hideEdgesOnMove: options.lean,
    hideLabelsOnMove: options.lean,
    itemSizesReference: 'positions',
    zoomToSizeRatioFunction: (ratio) => ratio,
    stagePadding: FIT_PADDING,
    enableEdgeEvents: true,
    // Always on, drawn only at a zoom that shows them: switching sigma's own
    // setting would process the whole graph again.
    renderLabels: true,
    defaultDrawNodeLabel: (context, data, settings) => nodeLabels && drawDiscNodeLabel(context, data, settings),
    defaultDrawEdgeLabel: (context, data, source, target, settings) => edgeLabels && drawStraightEdgeLabel(context, data, source, target, settings),
    labelSize: options.labelsByZoom ? LABEL_SCREEN_PX : 9,
    labelColor: { color: '#1f2937' },
    edgeLabelSize: 8,
    edgeLabelColor: { color: '#1f2937' },
    labelRenderedSizeThreshold: 0,
    minCameraRatio: 0.01,
    maxCameraRatio: 60,
    nodeReducer: (id, a) => {
      if (shown) {
        const q = shown(a as unknown as Position);
        a.x = q.x;
        a.y = q.y;
      }
      const mark = marks?.get(id);
      const color = selection.has(id) ? (a.base.selectedColor ?? SELECTED) : mark ? NODE_MARK[mark] ?? a.color : a.color;
      // Sigma hands over its own copy of the attributes.
      return Object.assign(a, { size: a.size * (mark === 'path' || mark === 'highlighted' ? 1.15 : 1), color, highlighted: selection.has(id), zIndex: mark === 'dimmed' ? 0 : 1 });
    },
    edgeReducer: (id, a) => {
      const mark = marks?.get(id);
      const color = selection.has(id) ? (a.base.selectedColor ?? SELECTED) : mark ? EDGE_MARK[mark] ?? a.color : a.color;
      const size = selection.has(id) || mark === 'path' ? 2.5 / unit : mark === 'highlighted' ? 2 / unit : a.size;
      return Object.assign(a, { size, color, zIndex: mark === 'dimmed' ? 0 : 1 });
    },
  });
  markSpan('sigmaStart', sigmaAt);
  // A whole processing normalises the nodes' own positions anew: a frame's fitting no longer applies.
  let processAt = 0;
  sigma.on('beforeProcess', () => { shown = null; processAt = performance.now(); });
  sigma.on('afterProcess', () => { if (performance.now() - processAt > 20) markSpan('process', processAt); });
  // Each paint of the drawing, for the benchmarks.
  let paintAt = 0;
  sigma.on('beforeRender', () => { paintAt = performance.now(); });
  sigma.on('afterRender', () => { if (performance.now() - paintAt > 50) markSpan('paint', paintAt); });
  // The window benchmark starts a bare sigma with the same graph and settings beside this one.
  (container as HTMLElement & { kestriumSigma?: Sigma }).kestriumSigma = sigma;
  const camera = sigma.getCamera();
  const captor = sigma.getMouseCaptor();
  // Sigma follows the window's size only; its box also changes on its own (the
  // sidebar collapsed, the column's scrollbar come or gone). The canvases take
  // the new size on the next frame; the label grid is rebuilt once it settles.
  let box = { width: container.offsetWidth, height: container.offsetHeight };
  let settle: ReturnType<typeof setTimeout> | undefined;
  const resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => {
    const now = { width: container.offsetWidth, height: container.offsetHeight };
    if (now.width === box.width && now.height === box.height) return;
    box = now;
    if (now.width === 0 || now.height === 0) return;
    sigma.scheduleRender();
    clearTimeout(settle);
    settle = setTimeout(() => sigma.scheduleRefresh(), 200);
  });
  resizes?.observe(container);
  // Read after a frame, when sigma's framing of the current graph is in place.
  sigma.on('afterRender', () => {
    unit = Math.max(1e-9, zoom() * camera.getState().ratio);
  });

  // Each canvas layer on screen costs the window's compositor work on every
  // frame, drawn or not (much of a frame under a software renderer): layers
  // with nothing to show at the moment are taken off screen.
  const canvases = sigma.getCanvases();
  const show = (layer: string, on: boolean) => {
    const c = canvases[layer];
    const display = on ? '' : 'none';
    if (c && c.style.display !== display) c.style.display = display;
  };
  // As sigma decides whether links and labels are left out of a frame.
  const moving = () => camera.isAnimated() || captor.isMoving || captor.draggedEvents > 0 || captor.currentWheelDirection !== 0;
  const showLayers = () => {
    const full = !(options.lean && moving());
    show('edges', full && sigma.getGraph().size > 0);
    show('labels', full && nodeLabels);
    show('edgeLabels', full && edgeLabels);
    // The hovered node and the selected ones are drawn again above the rest.
    const lit = full && (hovered !== null || selectedNodes);
    show('hovers', lit);
    show('hoverNodes', lit);
  };
  sigma.on('afterRender', showLayers);

  // Finding what is under the pointer reads a pixel back from the GPU, which
  // waits for the whole frame (long on a software renderer): while the graph
  // is dragged nothing is looked up, so the drag moves at the drawing's pace.
  let dragging = false;
  const lookups = sigma as unknown as { getNodeAtPosition: (p: Position) => string | null; getEdgeAtPoint: (x: number, y: number) => string | null };
  const nodeAt = lookups.getNodeAtPosition.bind(sigma);
  const edgeAt = lookups.getEdgeAtPoint.bind(sigma);
  const picked = () => {
    for (const p of programs) p.pick();
  };
  lookups.getNodeAtPosition = (p) => (dragging ? null : (picked(), nodeAt(p)));
  lookups.getEdgeAtPoint = (x, y) => (dragging ? null : (picked(), edgeAt(x, y)));
  // Only the main button drags (a right-click still finds its element).
  captor.on('mousedown', (e) => {
    dragging = (e.original as MouseEvent).button === 0;
    droppedNode = false;
  });
  captor.on('mouseup', () => { dragging = false; });

  // A node follows the pointer while held (sigma's drag pattern): the stage
  // does not pan meanwhile, the framing stays where it was, and the new
  // position is told on release. The click that ends the drag selects nothing.
  let held: string | null = null;
  let heldMoved = false;
  let droppedNode = false;
  sigma.on('downNode', ({ node, event }) => {
    if ((event.original as MouseEvent).button !== 0) return;
    held = node;
    heldMoved = false;
    if (!sigma.getCustomBBox()) sigma.setCustomBBox(sigma.getBBox());
  });
  sigma.on('moveBody', ({ event }) => {
    if (!held) return;
    const p = sigma.viewportToGraph(event);
    sigma.getGraph().mergeNodeAttributes(held, { x: p.x, y: p.y });
    heldMoved = true;
    event.preventSigmaDefault();
    event.original.preventDefault();
    event.original.stopPropagation();
  });
  const release = () => {
    if (held && heldMoved && graph.hasNode(held)) {
      const a = graph.getNodeAttributes(held);
      droppedNode = true;
      events.moved?.(new Map([[held, { x: a.x, y: -a.y }]]));
    }
    held = null;
  };
  sigma.on('upNode', release);
  sigma.on('upStage', release);

  function zoom() {
    const a = sigma.graphToViewport({ x: 0, y: 0 });
    const b = sigma.graphToViewport({ x: 1, y: 0 });
    return Math.hypot(b.x - a.x, b.y - a.y);
  }
  const labelsByZoom = () => {
    const z = zoom();
    // Labels by zoom: sigma's label grid shows the largest node of each cell at every zoom.
    nodeLabels = options.labelsByZoom || z >= LABEL_ZOOM;
    edgeLabels = hasEdgeLabels && z >= EDGE_LABEL_ZOOM;
  };
  camera.on('updated', () => {
    labelsByZoom();
    events.viewport?.();
  });
  sigma.on('enterNode', ({ node }) => {
    hovered = node;
    showLayers();
  });
  sigma.on('leaveNode', () => {
    hovered = null;
    showLayers();
  });
  const noteSelection = () => {
    selectedNodes = false;
    for (const id of selection) if (graph.hasNode(id)) selectedNodes = true;
  };
  // Only the elements whose look changed are written again (no reprocessing of the whole graph).
  const restyle = (ids: Iterable<string>) => {
    // While a new graph is indexed in steps, its elements are restyled once it is drawn.
    if (installing) {
      for (const id of ids) pendingRestyle.add(id);
      return;
    }
    const changed = { nodes: [] as string[], edges: [] as string[] };
    const drawn = sigma.getGraph();
    for (const id of new Set(ids)) {
      if (drawn.hasNode(id)) changed.nodes.push(id);
      else if (drawn.hasEdge(id)) changed.edges.push(id);
    }
    noteSelection();
    sigma.refresh({ partialGraph: changed, skipIndexation: true });
  };

  // Clicks select as on the canvas: an element alone, Ctrl toggles one, the background clears.
  const selectOnTap = (p: GraphPointer) => {
    const before = [...selection];
    if (!p.target) selection.clear();
    else if (p.toggle) {
      if (!selection.delete(p.target.id)) selection.add(p.target.id);
    } else {
      selection.clear();
      selection.add(p.target.id);
    }
    restyle([...before, ...selection]);
    return p;
  };
  const pointer = (target: GraphTarget | null, e: { x: number; y: number; original?: MouseEvent | TouchEvent }): GraphPointer => {
    const o = e.original as MouseEvent | undefined;
    return { target, at: { x: e.x, y: e.y }, toggle: Boolean(o && (o.ctrlKey || o.metaKey)) };
  };
  sigma.on('clickNode', ({ node, event }) => droppedNode || events.tap?.(selectOnTap(pointer({ kind: 'node', id: node }, event))));
  sigma.on('clickEdge', ({ edge, event }) => droppedNode || events.tap?.(selectOnTap(pointer({ kind: 'edge', id: edge }, event))));
  sigma.on('clickStage', ({ event }) => droppedNode || events.tap?.(selectOnTap(pointer(null, event))));
  sigma.on('rightClickNode', ({ node, event }) => events.context?.(pointer({ kind: 'node', id: node }, event)));
  sigma.on('rightClickEdge', ({ edge, event }) => events.context?.(pointer({ kind: 'edge', id: edge }, event)));
  sigma.on('rightClickStage', ({ event }) => events.context?.(pointer(null, event)));
  sigma.on('enterNode', ({ node, event }) => events.hover?.(pointer({ kind: 'node', id: node }, event)));
  sigma.on('enterEdge', ({ edge, event }) => events.hover?.(pointer({ kind: 'edge', id: edge }, event)));
  sigma.on('leaveNode', ({ event }) => events.hover?.(pointer(null, event)));
  sigma.on('leaveEdge', ({ event }) => events.hover?.(pointer(null, event)));

  const positions = () => {
    const out = new Map<string, Position>();
    graph.forEachNode((id, a) => out.set(id, { x: a.x, y: -a.y }));
    return out;
  };
  // New elements or a layout frame afresh (a drag held the framing): one processing and a frame.
  const refit = () => {
    writer?.stop();
    shown = null;
    sigma.setCustomBBox(null);
    sigma.refresh();
    labelsByZoom();
  };

  // Sigma's processing of its graph (its `process`: the nodes' framing, the label grid, every node and link
  // written into its programs' buffers), as steps of the same work in the same order, so that a large
  // graph's processing is not one long block. Sigma's paints are held meanwhile (`installSteps`).
  function* processSteps(): Steps<void> {
    type Data = { x: number; y: number; size: number; label?: unknown; hidden?: boolean; type: string; zIndex: number };
    type Program = { reallocate(capacity: number): void };
    const inner = sigma as unknown as {
      graph: Graph; settings: { autoRescale: boolean; labelGridCellSize: number; zIndex: boolean }; customBBox: unknown; nodeExtent: { x: [number, number]; y: [number, number] };
      normalizationFunction: ReturnType<typeof createNormalizationFunction>; labelGrid: { resizeAndClear(d: unknown, cell: number): void; add(key: string, size: number, p: Position): void; organize(): void };
      nodeDataCache: Record<string, Data>; edgeDataCache: Record<string, Data>; nodePrograms: Record<string, Program>; edgePrograms: Record<string, Program>;
      nodeZExtent: [number, number]; edgeZExtent: [number, number];
      addNodeToProgram(node: string, fingerprint: number, position: number): void; addEdgeToProgram(edge: string, fingerprint: number, position: number): void;
      itemIDsIndex: Record<number, { type: 'node' | 'edge'; id: string }>; nodeIndices: Record<string, number>; edgeIndices: Record<string, number>; needToProcess: boolean;
      emit(event: string): void;
    };
    inner.emit('beforeProcess');
    const drawn = inner.graph;
    // A paint meanwhile (a direct one ends the hold) processes the whole graph itself.
    inner.needToProcess = true;
    const settings = inner.settings;
    const dimensions = sigma.getDimensions();
    inner.nodeExtent = graphExtent(drawn);
    if (!settings.autoRescale) {
      const { x, y } = inner.nodeExtent;
      inner.nodeExtent = {
        x: [(x[0] + x[1]) / 2 - dimensions.width / 2, (x[0] + x[1]) / 2 + dimensions.width / 2],
        y: [(y[0] + y[1]) / 2 - dimensions.height / 2, (y[0] + y[1]) / 2 + dimensions.height / 2],
      };
    }
    inner.normalizationFunction = createNormalizationFunction((inner.customBBox as typeof inner.nodeExtent | null) || inner.nodeExtent);
    const nullCameraMatrix = matrixFromCamera(new Camera().getState(), dimensions, sigma.getGraphDimensions(), sigma.getStagePadding());
    inner.labelGrid.resizeAndClear(dimensions, settings.labelGridCellSize);
    const perProgram: Record<string, number> = {};
    const nodeIndices: Record<string, number> = {};
    const edgeIndices: Record<string, number> = {};
    const itemIDsIndex: Record<number, { type: 'node' | 'edge'; id: string }> = {};
    let id = 1;
    let ids = drawn.nodes();
    const total = 2 * ids.length + drawn.size;
    let done = 0;
    const tick = () => ++done % PROCESS_STEP === 0;
    // After each turn of the page: still this graph, and its paints still held.
    const current = () => {
      if (killed || inner.graph !== drawn) return false;
      holdPaint(sigma);
      return true;
    };
    for (const node of ids) {
      if (tick()) {
        yield done / total;
        if (!current()) return;
      }
      const data = inner.nodeDataCache[node];
      const a = drawn.getNodeAttributes(node) as { x: number; y: number };
      data.x = a.x;
      data.y = a.y;
      inner.normalizationFunction.applyTo(data);
      if (typeof data.label === 'string' && !data.hidden) inner.labelGrid.add(node, data.size, sigma.framedGraphToViewport(data, { matrix: nullCameraMatrix }));
      perProgram[data.type] = (perProgram[data.type] || 0) + 1;
    }
    inner.labelGrid.organize();
    for (const type of Object.keys(inner.nodePrograms)) {
      inner.nodePrograms[type].reallocate(perProgram[type] || 0);
      perProgram[type] = 0;
    }
    if (settings.zIndex && inner.nodeZExtent[0] !== inner.nodeZExtent[1]) ids = zIndexOrdering(inner.nodeZExtent, (n: string) => inner.nodeDataCache[n].zIndex, ids);
    for (const node of ids) {
      if (tick()) {
        yield done / total;
        if (!current()) return;
      }
      nodeIndices[node] = id;
      itemIDsIndex[id] = { type: 'node', id: node };
      inner.addNodeToProgram(node, id++, perProgram[inner.nodeDataCache[node].type]++);
    }
    let links = drawn.edges();
    const perEdgeProgram: Record<string, number> = {};
    for (const edge of links) {
      const type = inner.edgeDataCache[edge].type;
      perEdgeProgram[type] = (perEdgeProgram[type] || 0) + 1;
    }
    if (settings.zIndex && inner.edgeZExtent[0] !== inner.edgeZExtent[1]) links = zIndexOrdering(inner.edgeZExtent, (e: string) => inner.edgeDataCache[e].zIndex, links);
    for (const type of Object.keys(inner.edgePrograms)) {
      inner.edgePrograms[type].reallocate(perEdgeProgram[type] || 0);
      perEdgeProgram[type] = 0;
    }
    for (const edge of links) {
      if (tick()) {
        yield done / total;
        if (!current()) return;
      }
      edgeIndices[edge] = id;
      itemIDsIndex[id] = { type: 'edge', id: edge };
      inner.addEdgeToProgram(edge, id++, perEdgeProgram[inner.edgeDataCache[edge].type]++);
    }
    inner.itemIDsIndex = itemIDsIndex;
    inner.nodeIndices = nodeIndices;
    inner.edgeIndices = edgeIndices;
    inner.needToProcess = false;
    inner.emit('afterProcess');
  }

  // Sigma's own indexing of a new graph (what its refresh does when given one), in steps: every node's and
  // link's display data made a share at a time, with sigma's paints held; the last step processes and
  // paints the whole graph once. Until then the drawing shows what it showed. (Sigma's internals, as its
  // refresh uses them: `clearNodeIndices`, `addNode`, `addEdge`, `needToProcess`.)
  let installing = false;
  const pendingRestyle = new Set<string>();
  function* installSteps(next: Graph<NodeAttributes, EdgeAttributes>): Steps<void> {
    const inner = sigma as unknown as {
      refresh?: unknown; clearNodeIndices(): void; clearEdgeIndices(): void; addNode(key: string): void; addEdge(key: string): void; needToProcess: boolean;
    };
    installing = true;
    try {
      holdPaint(sigma);
      inner.refresh = () => sigma;
      try {
        sigma.setGraph(next);
      } finally {
        delete inner.refresh;
      }
      inner.clearEdgeIndices();
      inner.clearNodeIndices();
      const ids = next.nodes();
      const links = next.edges();
      const total = ids.length + links.length;
      for (let i = 0; i < ids.length; i++) {
        if (i % INSTALL_STEP === INSTALL_STEP - 1) {
          yield i / total;
          if (killed || sigma.getGraph() !== next) return;
          holdPaint(sigma);
        }
        inner.addNode(ids[i]);
      }
      for (let i = 0; i < links.length; i++) {
        if (i % INSTALL_STEP === INSTALL_STEP - 1) {
          yield (ids.length + i) / total;
          if (killed || sigma.getGraph() !== next) return;
          holdPaint(sigma);
        }
        inner.addEdge(links[i]);
      }
      const processAt = performance.now();
      yield* processSteps();
      markSpan('slicedProcess', processAt);
    } finally {
      installing = false;
      releasePaint(sigma);
    }
    if (killed || sigma.getGraph() !== next) return;
    const paintAt = performance.now();
    (sigma as unknown as { render(): void }).render();
    markSpan('install', paintAt);
    if (pendingRestyle.size > 0) {
      const ids = [...pendingRestyle];
      pendingRestyle.clear();
      restyle(ids);
    }
  }

  function* drawSteps(nextNodes: readonly RenderNode[], nextEdges: readonly RenderEdge[], at: ReadonlyMap<string, Position>, moving = false): Steps<void> {
      const drawAt = performance.now();
      writer?.stop();
      stopLinking();
      shown = null;
      order = null;
      const before = positions();
      // A large graph a layout moves at once starts without its links (the layout's frames would drop them):
      // its graph holds the nodes alone until the layout settles, and its links are added then (`placeSteps`),
      // so the first drawing waits for no link: one processing of the nodes now, one of the whole graph at the end.
      const lean = moving && options.lean === true && nextEdges.length > 0;
      // The largest drawings: every node one point (one vertex, not three) and every link a hairline.
      const huge = drawsHairlines(nextNodes.length + nextEdges.length);
      const deferred = lean && huge;
      // Filled before sigma sees it (sigma would otherwise handle every added element on its own). The
      // largest is filled while sigma draws it, its paint held: sigma reads each added node into its caches
      // on its own, a slice at a time, and the one processing at the end no longer reads every node first
      // (the drawing is empty meanwhile).
      const next = newGraph();
      if (deferred) {
        // Held after the switch: sigma's paint, which the switch runs at once, drops a pending one.
        sigma.setGraph(next);
        holdPaint(sigma);
        filling = true;
      }
      const total = nextNodes.length + nextEdges.length;
      const line = huge ? 'hairline' : 'line';
      let done = 0;
      const types = new Set<string>();
      for (const n of nextNodes) {
        if (++done % DRAW_STEP === 0) yield done / total;
        const p = at.get(n.id) ?? before.get(n.id) ?? { x: 0, y: 0 };
        const a: NodeAttributes = {
          x: p.x, y: -p.y, size: n.size / 2, color: n.color, label: n.label, type: huge ? 'dot' : n.shape === 'square' ? 'square' : 'circle', base: n,
        };
        next.addNode(n.id, a);
        types.add(a.type);
      }
      for (const e of lean ? [] : nextEdges) {
        if (++done % DRAW_STEP === 0) yield done / total;
        if (!next.hasNode(e.source) || !next.hasNode(e.target)) continue;
        const type = e.arrow ? 'arrow' : line;
        next.addEdgeWithKey(e.id, e.source, e.target, linkAttributes(e, line));
        types.add(type);
      }
      // Links added only at the layout's end: their programs are compiled ahead too.
      if (lean) for (const e of nextEdges) types.add(e.arrow ? 'arrow' : line);
      // The programs the drawing will use (the links' ones too, drawn when a layout ends) compiled ahead,
      // each in a step of its own: compiling them in the paint below made it one long block.
      for (const p of programs) {
        if (!types.has(p.type) || (p.canvas !== canvases.nodes && p.canvas !== canvases.edges)) continue;
        yield done / total;
        if (killed) return;
        p.warm();
      }
      yield 1;
      // Nothing of the drawing changes before the graphs are full (but for the largest, filled as sigma's own):
      // steps left unfinished leave it as it was (until sigma's indexing below begins).
      if (killed) return;
      nodes = nextNodes;
      edges = nextEdges;
      graph = next;
      bare = lean ? next : null;
      pendingEdges = lean ? nextEdges : null;
      hasEdgeLabels = nextEdges.some((e) => e.label);
      if (sigma.getSetting('renderEdgeLabels') !== hasEdgeLabels) sigma.setSetting('renderEdgeLabels', hasEdgeLabels);
      for (const id of [...selection]) if (!graph.hasNode(id) && !graph.hasEdge(id)) selection.delete(id);
      noteSelection();
      hovered = null;
      sigma.setCustomBBox(null);
      // From the first step to the last (in slices, the page's turns between them included).
      markSpan('rendererGraph', drawAt);
      const setAt = performance.now();
      // The largest, already sigma's, by a partial refresh of nothing (it reindexes, as the added nodes asked,
      // without reading any node again); any other is indexed by sigma in steps, then processed and drawn once.
      if (deferred) {
        filling = false;
        releasePaint(sigma);
        sigma.refresh({ partialGraph: { nodes: [] } });
      } else yield* installSteps(next);
      markSpan('firstProcessing', setAt);
      labelsByZoom();
  }

  /** The layout's end of a drawing whose links wait: positions written, the links added in slices, one processing. */
  function placeWithLinks(next: ReadonlyMap<string, Position>, placeAt: number): Promise<void> {
    writer?.stop();
    stopLinking();
    graph.forEachNode((id, a) => {
      const p = next.get(id);
      if (p) {
        a.x = p.x;
        a.y = -p.y;
      }
    });
    const links = pendingEdges ?? [];
    const into = graph;
    const own = new AbortController();
    linking = own;
    holdPaint(sigma);
    function* steps(): Steps<void> {
      const line = drawsHairlines(into.order + links.length) ? 'hairline' : 'line';
      for (let k = 0; k < links.length; k++) {
        if (k % DRAW_STEP === DRAW_STEP - 1) yield k / links.length;
        const e = links[k];
        if (into.hasNode(e.source) && into.hasNode(e.target) && !into.hasEdge(e.id)) {
          into.addEdgeWithKey(e.id, e.source, e.target, linkAttributes(e, line));
        }
      }
    }
    return runSliced(steps(), { budgetMs: 10, signal: own.signal }).then(() => {
      if (linking !== own || killed) return;
      linking = null;
      pendingEdges = null;
      bare = null;
      shown = null;
      sigma.setCustomBBox(null);
      releasePaint(sigma);
      // One processing of the whole graph (sigma's caches of every element are filled) and its paint, at once:
      // a partial refresh of nothing reindexes (the links added asked for it) without reading any element again.
      sigma.refresh({ partialGraph: { nodes: [] } });
      labelsByZoom();
      markSpan('frameWithLinks', placeAt);
    }, (e: Error) => {
      if (e.name !== 'AbortError') throw e;
    });
  }

  return {
    kind: 'webgl',
    draw(nextNodes, nextEdges, at, moving = false) {
      runToEnd(drawSteps(nextNodes, nextEdges, at, moving));
    },
    drawSteps,
    place(next, fit, moving = false) {
      if (killed) return;
      // Positions are written in place, without the graph's update event: sigma would reprocess
      // every node on the event and again in the refresh below.
      if (fit) camera.setState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 });
      const lean = moving && options.lean && (graph.size > 0 || pendingEdges !== null);
      const wanted = lean ? (bare ??= nodesOf(graph)) : graph;
      const placeAt = performance.now();
      if (!moving && pendingEdges) return placeWithLinks(next, placeAt);
      // A layout started anew while the links of the last one go in: its frames take the drawing as it stands.
      stopLinking();
      if (lean && sigma.getGraph() === wanted) {
        // A frame of a graph already drawn without its links: written in slices into sigma's buffers,
        // each slice's nodes rewritten alone, one paint per animation frame; no reprocessing of the graph.
        writer ??= frameWriter(sigmaFrameSink(sigma, (id) => (graph.hasNode(id) ? graph.getNodeAttributes(id) : undefined), () => (order ??= graph.nodes()), (f) => { shown = f; }));
        void writer.write(next).then((done) => { if (done) markSpan('frame', placeAt); });
        markSpan('frameStart', placeAt);
        return;
      }
      // Written at once: write them into the graph now, as the attributes are read by the processing.
      graph.forEachNode((id, a) => {
        const p = next.get(id);
        if (p) {
          a.x = p.x;
          a.y = -p.y;
        }
      });
      if (sigma.getGraph() !== wanted) {
        // The links go for the layout's frames and come back with its end: one processing each way.
        writer?.stop();
        shown = null;
        sigma.setCustomBBox(null);
        sigma.setGraph(wanted);
        labelsByZoom();
      } else refit();
      markSpan(lean ? 'frame' : 'frameWithLinks', placeAt);
      if (!lean) bare = null;
    },
    *placeSteps(next, fit) {
      // Links that wait for the layout's end (but the largest drawings', added as sigma's own by `place`).
      const links = pendingEdges !== null && !drawsHairlines(graph.order + pendingEdges.length) ? pendingEdges : null;
      // Only a large graph drawn without its links gets them back in steps; anything else is placed at once.
      if (killed || !options.lean || (!links && (graph.size === 0 || sigma.getGraph() === graph))) {
        this.place(next, fit);
        return;
      }
      const placeAt = performance.now();
      writer?.stop();
      shown = null;
      if (fit) camera.setState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 });
      graph.forEachNode((id, a) => {
        const p = next.get(id);
        if (p) {
          a.x = p.x;
          a.y = -p.y;
        }
      });
      if (links) {
        // The whole graph, made in steps: the very nodes drawn (their attribute objects) and the links.
        const drawn = graph;
        const whole = newGraph();
        const ids = drawn.nodes();
        const total = ids.length + links.length;
        for (let k = 0; k < ids.length; k++) {
          if (k % DRAW_STEP === DRAW_STEP - 1) {
            yield k / total;
            if (killed || graph !== drawn) return;
          }
          whole.addNode(ids[k], drawn.getNodeAttributes(ids[k]));
        }
        for (let k = 0; k < links.length; k++) {
          if (k % DRAW_STEP === DRAW_STEP - 1) {
            yield (ids.length + k) / total;
            if (killed || graph !== drawn) return;
          }
          const e = links[k];
          if (whole.hasNode(e.source) && whole.hasNode(e.target)) whole.addEdgeWithKey(e.id, e.source, e.target, linkAttributes(e, 'line'));
        }
        graph = whole;
        pendingEdges = null;
      }
      sigma.setCustomBBox(null);
      yield 0;
      yield* installSteps(graph);
      if (sigma.getGraph() !== graph) return;
      bare = null;
      labelsByZoom();
      markSpan('frameWithLinks', placeAt);
    },
    positions,
    layoutInput() {
      const out: LayoutRequest['nodes'] = [];
      graph.forEachNode((id, a) => { out.push({ id, x: a.x, y: -a.y, size: a.base.size }); });
      const { width, height } = sigma.getDimensions();
      return { nodes: out, box: { width, height } };
    },
    selected: () => [...selection],
    select(ids) {
      const before = [...selection];
      selection.clear();
      for (const id of ids) selection.add(id);
      restyle([...before, ...selection]);
    },
    mark(next) {
      if (!marks && !(next && next.size > 0)) return;
      marks = next && next.size > 0 ? next : null;
      sigma.refresh();
    },
    fit(ids) {
      const wanted = ids?.filter((id) => graph.hasNode(id)) ?? [];
      if (wanted.length === 0) {
        // Already framed (a new drawing is): no animation of a still camera.
        if (!camera.hasState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 })) camera.animatedReset({ duration: 500 });
        return;
      }
      let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
      for (const id of wanted) {
        const p = sigma.graphToViewport(graph.getNodeAttributes(id));
        minX = Math.min(minX, p.x); maxX = Math.max(maxX, p.x); minY = Math.min(minY, p.y); maxY = Math.max(maxY, p.y);
      }
      const { width, height } = sigma.getDimensions();
      const centre = sigma.viewportToFramedGraph({ x: (minX + maxX) / 2, y: (minY + maxY) / 2 });
      const share = Math.max((maxX - minX + 300) / width, (maxY - minY + 300) / height);
      void camera.animate({ ...centre, ratio: camera.getState().ratio * share }, { duration: 500 });
    },
    zoom,
    zoomBy(factor) {
      // A smaller camera ratio shows the graph larger.
      camera.setState({ ratio: camera.getState().ratio / factor });
    },
    png: (background) => canvasBlob(drawGraphPicture(nodes, edges, positions(), background)),
    destroy: () => {
      resizes?.disconnect();
      clearTimeout(settle);
      writer?.stop();
      linking?.abort();
      killed = true;
      delete (container as HTMLElement & { kestriumSigma?: Sigma }).kestriumSigma;
      sigma.kill();
    },
  };
}


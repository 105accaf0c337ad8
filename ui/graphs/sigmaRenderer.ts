// The WebGL back end of the graph renderer: sigma over a graphology graph.
// Graph units map to pixels as on the canvas back end (sizes scale with the
// zoom; sigma's y axis points up, so y is flipped on the way in and out).
import Graph from 'graphology';
import Sigma from 'sigma';
import { NodePointProgram } from 'sigma/rendering';
import type { Position } from './graphLayouts';
import type { GraphPointer, GraphRenderer, GraphRendererEvents, GraphTarget, RenderEdge, RenderNode } from './graphRenderer';
import { canvasBlob, drawGraphPicture } from './graphPicture';

/** Labels show from this zoom on, as on the canvas. */
const LABEL_ZOOM = 0.7;
const SELECTED = '#eab308';
const FIT_PADDING = 50;

interface NodeAttributes { x: number; y: number; size: number; color: string; label: string; type: string; base: RenderNode }
interface EdgeAttributes { size: number; color: string; base: RenderEdge }

export function createSigmaRenderer(container: HTMLElement, events: GraphRendererEvents): GraphRenderer {
  const graph = new Graph<NodeAttributes, EdgeAttributes>({ multi: true, type: 'directed', allowSelfLoops: true });
  const selection = new Set<string>();
  // Pixels per graph unit when the camera shows the whole graph (ratio 1).
  let unit = 1;
  let nodes: readonly RenderNode[] = [];
  let edges: readonly RenderEdge[] = [];
  const sigma = new Sigma(graph, container, {
    nodeProgramClasses: { square: NodePointProgram },
    zoomToSizeRatioFunction: (ratio) => ratio,
    stagePadding: FIT_PADDING,
    enableEdgeEvents: true,
    renderLabels: false,
    labelSize: 9,
    labelColor: { color: '#1f2937' },
    labelRenderedSizeThreshold: 0,
    minCameraRatio: 0.01,
    maxCameraRatio: 60,
    nodeReducer: (id, a) => (selection.has(id) ? { ...a, size: a.size * unit, color: SELECTED, highlighted: true } : { ...a, size: a.size * unit }),
    edgeReducer: (id, a) => (selection.has(id) ? { ...a, size: a.size * unit, color: SELECTED } : { ...a, size: a.size * unit }),
  });
  const camera = sigma.getCamera();

  const zoom = () => {
    const a = sigma.graphToViewport({ x: 0, y: 0 });
    const b = sigma.graphToViewport({ x: 1, y: 0 });
    return Math.hypot(b.x - a.x, b.y - a.y);
  };
  // The pixel scale of the whole graph at ratio 1, read from sigma's own framing.
  const measureUnit = () => {
    const ratio = camera.getState().ratio;
    unit = zoom() * ratio;
  };
  const labelsByZoom = () => {
    const show = zoom() >= LABEL_ZOOM;
    if (sigma.getSetting('renderLabels') !== show) sigma.setSetting('renderLabels', show);
  };
  camera.on('updated', () => {
    labelsByZoom();
    events.viewport?.();
  });

  const pointer = (target: GraphTarget | null, e: { x: number; y: number; original?: MouseEvent | TouchEvent }): GraphPointer => {
    const o = e.original as MouseEvent | undefined;
    return { target, at: { x: e.x, y: e.y }, toggle: Boolean(o && (o.ctrlKey || o.metaKey)) };
  };
  sigma.on('clickNode', ({ node, event }) => events.tap?.(pointer({ kind: 'node', id: node }, event)));
  sigma.on('clickEdge', ({ edge, event }) => events.tap?.(pointer({ kind: 'edge', id: edge }, event)));
  sigma.on('clickStage', ({ event }) => events.tap?.(pointer(null, event)));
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
  const refit = () => {
    sigma.refresh();
    measureUnit();
    sigma.refresh();
    labelsByZoom();
  };

  return {
    kind: 'webgl',
    draw(nextNodes, nextEdges, at) {
      const before = positions();
      nodes = nextNodes;
      edges = nextEdges;
      graph.clear();
      for (const n of nextNodes) {
        const p = at.get(n.id) ?? before.get(n.id) ?? { x: 0, y: 0 };
        graph.addNode(n.id, {
          x: p.x, y: -p.y, size: n.size / 2, color: n.color, label: n.label, type: n.shape === 'square' ? 'square' : 'circle', base: n,
        });
      }
      for (const e of nextEdges) {
        if (graph.hasNode(e.source) && graph.hasNode(e.target)) graph.addEdgeWithKey(e.id, e.source, e.target, { size: e.width / 2, color: e.color, base: e });
      }
      for (const id of [...selection]) if (!graph.hasNode(id) && !graph.hasEdge(id)) selection.delete(id);
      camera.setState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 });
      refit();
    },
    place(next, fit) {
      graph.updateEachNodeAttributes((id, a) => {
        const p = next.get(id);
        return p ? { ...a, x: p.x, y: -p.y } : a;
      }, { attributes: ['x', 'y'] });
      if (fit) camera.setState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 });
      refit();
    },
    positions,
    selected: () => [...selection],
    select(ids) {
      selection.clear();
      for (const id of ids) selection.add(id);
      sigma.refresh();
    },
    fit(ids) {
      const wanted = ids?.filter((id) => graph.hasNode(id)) ?? [];
      if (wanted.length === 0) {
        camera.animatedReset({ duration: 500 });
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
    png: (background) => canvasBlob(drawGraphPicture(nodes, edges, positions(), background)),
    destroy: () => sigma.kill(),
  };
}

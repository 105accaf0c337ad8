// The canvas back end of the graph renderer: Cytoscape, styled from the
// drawn elements' own colour, size and shape.
import type { Core, EventObject, LayoutOptions, StylesheetJson } from 'cytoscape';
import type { Position } from './graphLayouts';
import type { GraphPointer, GraphRenderer, GraphRendererEvents, RenderEdge, RenderNode } from './graphRenderer';
import { graphPngBlob } from './graphExport';
import { isLive } from './useCytoscape';
import { labelFontSize, labelledNodes } from './labelsByZoom';

const SHAPES = { circle: 'ellipse', square: 'rectangle', triangle: 'triangle' } as const;

export function rendererStyle(): StylesheetJson {
  return [
    {
      selector: 'node',
      style: {
        label: 'data(label)', 'text-valign': 'bottom', 'text-margin-y': 4, 'font-size': 9, color: '#1f2937',
        'text-outline-color': '#ffffff', 'text-outline-width': 2, 'border-width': 2, width: 'data(size)', height: 'data(size)',
        shape: 'data(shape)', 'background-color': 'data(color)', 'border-color': 'data(borderColor)',
      },
    },
    { selector: 'node.unlabelled', style: { label: '' } },
    { selector: 'node:selected', style: { 'border-width': 4, 'border-color': '#eab308' } },
    { selector: 'node[selectedBorderColor]:selected', style: { 'border-color': 'data(selectedBorderColor)' } },
    { selector: 'edge', style: { width: 'data(width)', 'line-color': 'data(color)', 'curve-style': 'bezier', 'target-arrow-shape': 'none' } },
    { selector: 'edge[?dashed]', style: { 'line-style': 'dashed' } },
    { selector: 'edge[label]', style: { label: 'data(label)', 'font-size': 8, 'text-rotation': 'autorotate', 'text-background-color': '#ffffff', 'text-background-opacity': 0.85, color: '#1f2937' } },
    { selector: 'edge[?arrow]', style: { 'target-arrow-shape': 'triangle', 'target-arrow-color': 'data(color)' } },
    { selector: 'edge:selected', style: { 'line-color': '#eab308' } },
    { selector: '.dimmed', style: { opacity: 0.15 } },
    { selector: 'node.highlighted', style: { 'background-color': '#FF6347', 'border-color': '#4682B4', 'border-width': 4, opacity: 1 } },
    { selector: 'edge.highlighted', style: { 'line-color': '#FF6347', width: 4, opacity: 1 } },
    { selector: 'node.path-element', style: { 'background-color': '#fcd34d', 'border-color': '#f59e0b', 'border-width': 4, opacity: 1 } },
    { selector: 'edge.path-element', style: { 'line-color': '#f59e0b', width: 5, opacity: 1 } },
  ] as unknown as StylesheetJson;
}

/** Wraps an instance made by useCytoscape (with `rendererStyle`); the view's teardown ends it. */
export function cytoscapeRenderer(cy: Core, events: GraphRendererEvents | null, options: { labelsByZoom?: boolean } = {}): GraphRenderer {
  if (events) listen(cy, events);
  if (options.labelsByZoom) labelByZoom(cy);
  return {
    kind: 'canvas',
    draw(nodes, edges, at) {
      if (!isLive(cy)) return;
      const before = new Map<string, Position>();
      cy.nodes().forEach((n) => { before.set(n.id(), { ...n.position() }); });
      cy.batch(() => {
        cy.elements().remove();
        cy.add([
          ...nodes.map((n) => ({ group: 'nodes' as const, data: { ...n, shape: SHAPES[n.shape] }, position: { ...(at.get(n.id) ?? before.get(n.id) ?? { x: 0, y: 0 }) } })),
          ...edges.map((e) => ({ group: 'edges' as const, data: { ...e } })),
        ]);
      });
    },
    place(positions, fit) {
      if (!isLive(cy)) return;
      cy.batch(() => cy.nodes().forEach((n) => { const p = positions.get(n.id()); if (p) n.position({ ...p }); }));
      if (fit) cy.fit(undefined, 50);
    },
    positions() {
      const out = new Map<string, Position>();
      if (isLive(cy)) cy.nodes().forEach((n) => { out.set(n.id(), { ...n.position() }); });
      return out;
    },
    layoutInput() {
      if (!isLive(cy)) return { nodes: [], box: { width: 0, height: 0 } };
      return { nodes: cy.nodes().map((n) => ({ id: n.id(), ...n.position(), size: n.width() })), box: { width: cy.width(), height: cy.height() } };
    },
    selected: () => (isLive(cy) ? cy.$(':selected').map((x) => x.id()) : []),
    select(ids) {
      if (!isLive(cy)) return;
      cy.batch(() => {
        cy.elements().unselect();
        for (const id of ids) cy.getElementById(id).select();
      });
    },
    mark(marks) {
      if (!isLive(cy)) return;
      cy.batch(() => {
        cy.elements().removeClass('path-element dimmed highlighted');
        if (marks) for (const [id, m] of marks) cy.getElementById(id).addClass(MARK_CLASS[m]);
      });
    },
    fit(ids) {
      if (!isLive(cy)) return;
      if (!ids || ids.length === 0) return void cy.fit(undefined, 50);
      const eles = cy.collection();
      for (const id of ids) eles.merge(cy.getElementById(id));
      if (eles.nonempty()) cy.animate({ fit: { eles, padding: 150 }, duration: 500 });
    },
    layout(options, done) {
      const layout = cy.layout(options as unknown as LayoutOptions);
      layout.one('layoutstop', done);
      layout.run();
      return { stop: () => layout.stop() };
    },
    zoom: () => (isLive(cy) ? cy.zoom() : 1),
    zoomBy(factor) {
      if (isLive(cy)) cy.zoom({ level: cy.zoom() * factor, renderedPosition: { x: cy.width() / 2, y: cy.height() / 2 } });
    },
    png: async (background) => graphPngBlob(cy, 2, background),
    destroy: () => {},
  };
}

/**
 * Labels by zoom on the canvas: after every change of view or positions
 * (once a frame at most), the labels that fit show at one size on screen,
 * the largest nodes first.
 */
function labelByZoom(cy: Core) {
  let pending = false;
  const apply = () => {
    pending = false;
    if (!isLive(cy)) return;
    const zoom = cy.zoom();
    const pan = cy.pan();
    const nodes = cy.nodes();
    const candidates = nodes.map((n) => ({ id: n.id(), ...n.position(), size: Number(n.data('size')) || n.width() }));
    const shown = labelledNodes(candidates, { zoom, x1: -pan.x / zoom, y1: -pan.y / zoom, width: cy.width(), height: cy.height() });
    const look = { 'font-size': labelFontSize(zoom), 'text-margin-y': 3 / zoom, 'text-outline-width': 1.5 / zoom };
    cy.batch(() => {
      nodes.forEach((n) => {
        const on = shown.has(n.id());
        if (n.hasClass('unlabelled') === on) n.toggleClass('unlabelled', !on);
        if (on) n.style(look);
      });
    });
  };
  const schedule = () => {
    if (pending) return;
    pending = true;
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(apply);
    else setTimeout(apply, 0);
  };
  cy.on('zoom pan position add remove resize layoutstop', schedule);
  schedule();
}

const MARK_CLASS = { dimmed: 'dimmed', highlighted: 'highlighted', path: 'path-element' } as const;

function listen(cy: Core, events: GraphRendererEvents) {
  let selectionBefore: string[] = [];
  const pointer = (e: EventObject): GraphPointer => {
    const t = e.target;
    const o = e.originalEvent as MouseEvent | undefined;
    return {
      target: t === cy ? null : { kind: t.isNode() ? 'node' : 'edge', id: t.id() },
      at: e.renderedPosition ?? { x: 0, y: 0 },
      toggle: Boolean(o && (o.ctrlKey || o.metaKey)),
    };
  };
  cy.on('tapstart', () => { selectionBefore = cy.$(':selected').map((x) => x.id()); });
  cy.on('tap', (e) => {
    const p = pointer(e);
    if (p.target && p.toggle) {
      const keep = new Set(selectionBefore);
      if (keep.has(p.target.id)) keep.delete(p.target.id);
      else keep.add(p.target.id);
      // After the library's own tap handling, which selects the tapped element alone.
      setTimeout(() => isLive(cy) && cy.batch(() => {
        cy.elements().unselect();
        for (const x of keep) cy.getElementById(x).select();
      }), 0);
    }
    events.tap?.(p);
  });
  cy.on('cxttap', (e) => events.context?.(pointer(e)));
  cy.on('mouseover', 'node, edge', (e) => events.hover?.(pointer(e)));
  cy.on('mouseout', 'node, edge', (e) => events.hover?.({ ...pointer(e), target: null }));
  cy.on('zoom pan', () => events.viewport?.());
  cy.on('free', 'node', (e) => events.moved?.(new Map([[e.target.id(), { ...e.target.position() }]])));
}

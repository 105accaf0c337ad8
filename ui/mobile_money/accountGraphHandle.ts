// What the account-network views do with their drawing, whichever renderer
// draws it: read and set the selection, find nodes by their data, frame
// some of them, dim all but a neighbourhood, lay out again, zoom, export.
import type { Core, ElementDefinition } from 'cytoscape';
import { graphPngBlob, type GraphRenderer, type Position, type RendererKind } from '../graphs';
import { closedNeighbourhood, type accountRenderElements } from './accountGraphRender';
import type { GraphLayoutSettings } from './graphLayout';

export type ElementData = Record<string, unknown>;

export interface AccountGraphHandle {
  readonly kind: RendererKind;
  selected(): string[];
  select(ids: readonly string[]): void;
  isNode(id: string): boolean;
  data(id: string): ElementData | undefined;
  /** The data of every drawn node. */
  nodeData(): ElementData[];
  /** Frames the given elements (animated), or the whole graph. */
  fit(ids?: readonly string[], padding?: number): void;
  /** The given elements with the nodes and links next to them. */
  withNeighbours(ids: readonly string[]): string[];
  /** Dims everything but a node's closed neighbourhood; null undims. */
  dimAround(id: string | null): void;
  relayout(layoutId: string, settings?: GraphLayoutSettings): void;
  zoomBy(factor: number): void;
  /** After the drawing's box changed size: fit the whole graph again. */
  resizeAndFit(padding: number): void;
  png(background: string): Promise<Blob>;
  /** The drawn elements with their positions, as the graph document holds them. */
  json(): unknown[];
}

/** The canvas drawing: the library's own calls, as the views made them. */
export function canvasAccountGraph(cy: Core, relayout: (layoutId: string, settings?: GraphLayoutSettings) => void): AccountGraphHandle {
  const collection = (ids: readonly string[]) => {
    const eles = cy.collection();
    for (const id of ids) eles.merge(cy.getElementById(id));
    return eles;
  };
  return {
    kind: 'canvas',
    selected: () => cy.$(':selected').map((el) => el.id()),
    select(ids) {
      cy.elements().unselect();
      collection(ids).select();
    },
    isNode: (id) => cy.getElementById(id).isNode(),
    data: (id) => {
      const el = cy.getElementById(id);
      return el.nonempty() ? (el.data() as ElementData) : undefined;
    },
    nodeData: () => cy.nodes().map((n) => n.data() as ElementData),
    fit(ids, padding = 50) {
      if (!ids) return void cy.fit(undefined, padding);
      const eles = collection(ids);
      if (eles.nonempty()) cy.animate({ fit: { eles, padding }, duration: 500 });
    },
    withNeighbours(ids) {
      const sel = collection(ids);
      return sel.union(sel.neighborhood()).map((el) => el.id());
    },
    dimAround(id) {
      cy.batch(() => {
        if (id === null) return void cy.elements().removeClass('dimmed');
        cy.elements().addClass('dimmed');
        cy.getElementById(id).closedNeighborhood().removeClass('dimmed');
      });
    },
    relayout,
    zoomBy(factor) {
      cy.zoom({ level: cy.zoom() * factor, renderedPosition: { x: cy.width() / 2, y: cy.height() / 2 } });
    },
    resizeAndFit(padding) {
      cy.resize();
      cy.fit(undefined, padding);
    },
    png: async (background) => graphPngBlob(cy, 2, background),
    json: () => cy.elements().jsons() as unknown[],
  };
}

/** The WebGL drawing over the elements it was handed. */
export function webglAccountGraph(
  gl: GraphRenderer,
  elements: readonly ElementDefinition[],
  drawn: ReturnType<typeof accountRenderElements>,
  relayout: (layoutId: string, settings?: GraphLayoutSettings) => void,
): AccountGraphHandle {
  const byId = new Map<string, ElementData>();
  for (const el of elements) byId.set(String(el.data.id), el.data as ElementData);
  const nodeIds = new Set(drawn.nodes.map((n) => n.id));
  const edgeById = new Map(drawn.edges.map((e) => [e.id, e]));
  return {
    kind: 'webgl',
    selected: () => gl.selected(),
    select: (ids) => gl.select(ids),
    isNode: (id) => nodeIds.has(id),
    data: (id) => byId.get(id),
    nodeData: () => drawn.nodes.map((n) => byId.get(n.id)!),
    fit: (ids) => (ids ? gl.fit(ids) : gl.fit()),
    withNeighbours(ids) {
      const out = new Set<string>();
      for (const id of ids) {
        if (nodeIds.has(id)) for (const x of closedNeighbourhood(id, drawn.edges)) out.add(x);
        const e = edgeById.get(id);
        if (e) [e.id, e.source, e.target].forEach((x) => out.add(x));
      }
      return [...out];
    },
    dimAround(id) {
      if (id === null) return gl.mark(null);
      const keep = closedNeighbourhood(id, drawn.edges);
      const marks = new Map<string, 'dimmed'>();
      for (const n of drawn.nodes) if (!keep.has(n.id)) marks.set(n.id, 'dimmed');
      for (const e of drawn.edges) if (!keep.has(e.id)) marks.set(e.id, 'dimmed');
      gl.mark(marks);
    },
    relayout,
    zoomBy: (factor) => gl.zoomBy(factor),
    // The WebGL drawing follows its box's size by itself.
    resizeAndFit: () => gl.fit(),
    png: (background) => gl.png(background),
    json() {
      const at: Map<string, Position> = gl.positions();
      const selected = new Set(gl.selected());
      return elements.map((el) => {
        const id = String(el.data.id);
        return el.group === 'nodes'
          ? { group: 'nodes', data: el.data, position: at.get(id) ?? { x: 0, y: 0 }, selected: selected.has(id) }
          : { group: 'edges', data: el.data, selected: selected.has(id) };
      });
    },
  };
}

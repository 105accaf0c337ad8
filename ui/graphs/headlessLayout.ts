// A layout of the graph library run without a drawing (on the layout worker).
// Without a container the library takes a 1 x 1 box for the drawing and
// 1-unit nodes: the spreading layouts (breadth-first, grid, circle) then put
// every node within a few units of the others, and a renderer that sizes
// nodes in graph units (WebGL) draws them all on top of each other, one node
// filling the whole drawing. So the layout gets the drawing's box and the
// nodes' drawn sizes, as a layout on the canvas has them from its container.
import cytoscape, { type LayoutOptions } from 'cytoscape';
import type { LayoutRequest } from './layoutOnWorker';

/** A node's diameter when the request gives none (the canvas's usual size). */
const DEFAULT_NODE_SIZE = 30;

/**
 * The box the layout spreads the nodes in: the drawing's own when it has
 * one, else one that gives each node a few diameters of room.
 */
export function layoutBox(request: LayoutRequest): { x1: number; y1: number; w: number; h: number } {
  const { box } = request;
  if (box && box.width >= 1 && box.height >= 1 && Number.isFinite(box.width) && Number.isFinite(box.height)) {
    return { x1: 0, y1: 0, w: box.width, h: box.height };
  }
  let size = 0;
  for (const n of request.nodes) size = Math.max(size, n.size ?? 0);
  const side = Math.max(300, Math.ceil(Math.sqrt(request.nodes.length)) * 3 * (size || DEFAULT_NODE_SIZE));
  return { x1: 0, y1: 0, w: side, h: side };
}

/** Runs the request's layout headless and answers the nodes' positions. */
export function runHeadlessLayout(request: LayoutRequest): Promise<Array<[string, number, number]>> {
  const { nodes, edges, options } = request;
  const cy = cytoscape({
    headless: true,
    styleEnabled: true,
    style: [{ selector: 'node', style: { width: 'data(size)', height: 'data(size)', label: '' } }],
    elements: [
      ...nodes.map((n) => ({ group: 'nodes' as const, data: { id: n.id, size: n.size ?? DEFAULT_NODE_SIZE }, position: { x: n.x, y: n.y } })),
      ...edges.map((e, i) => ({ group: 'edges' as const, data: { id: `e${i}`, source: e.source, target: e.target } })),
    ],
  });
  return new Promise((resolve, reject) => {
    try {
      const layout = cy.layout({ boundingBox: layoutBox(request), ...options, animate: false, fit: false } as unknown as LayoutOptions);
      layout.one('layoutstop', () => {
        const positions: Array<[string, number, number]> = [];
        cy.nodes().forEach((n) => {
          const p = n.position();
          positions.push([n.id(), p.x, p.y]);
        });
        cy.destroy();
        resolve(positions);
      });
      layout.run();
    } catch (error) {
      cy.destroy();
      reject(error);
    }
  });
}

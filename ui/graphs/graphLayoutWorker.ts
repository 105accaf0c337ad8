// Module worker that runs a force-directed layout of the graph library
// headless, so a large graph's layout never blocks the window. Each message
// carries the whole graph and gets the positions back.
import cytoscape, { type LayoutOptions } from 'cytoscape';
import type { LayoutRequest, LayoutReply } from './layoutOnWorker';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<LayoutRequest>) => void) | null;
  postMessage: (message: LayoutReply) => void;
};

scope.onmessage = (event) => {
  try {
    const { nodes, edges, options } = event.data;
    const cy = cytoscape({
      headless: true,
      styleEnabled: false,
      elements: [
        ...nodes.map((n) => ({ group: 'nodes' as const, data: { id: n.id }, position: { x: n.x, y: n.y } })),
        ...edges.map((e, i) => ({ group: 'edges' as const, data: { id: `e${i}`, source: e.source, target: e.target } })),
      ],
    });
    const layout = cy.layout({ ...options, animate: false, fit: false } as LayoutOptions);
    layout.one('layoutstop', () => {
      const positions: LayoutReply & { positions: Array<[string, number, number]> } = { positions: [] };
      cy.nodes().forEach((n) => {
        const p = n.position();
        positions.positions.push([n.id(), p.x, p.y]);
      });
      scope.postMessage(positions);
      cy.destroy();
    });
    layout.run();
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

// Module worker that lays a graph out off the window's thread: ForceAtlas2
// for a large graph (frames posted as it goes), or a layout of the graph
// library run headless. Each message carries the whole graph and gets the
// positions back. The graph library loads only for its own layouts, so a
// ForceAtlas2 request starts without parsing it.
import type { LayoutOptions } from 'cytoscape';
import { FORCE_LAYOUT, runForceLayout } from './forceLayout';
import type { LayoutRequest, LayoutReply } from './layoutOnWorker';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<LayoutRequest>) => void) | null;
  postMessage: (message: LayoutReply, transfer?: Transferable[]) => void;
};

scope.onmessage = async (event) => {
  try {
    const { nodes, edges, options } = event.data;
    if (options.name === FORCE_LAYOUT) {
      runForceLayout({ nodes, edges }, {
        nodeSize: typeof options.nodeSize === 'number' ? options.nodeSize : undefined,
        timeBoundMs: typeof options.timeBoundMs === 'number' ? options.timeBoundMs : undefined,
      }, (message, transfer) => scope.postMessage(message, transfer));
      return;
    }
    const { default: cytoscape } = await import('cytoscape');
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
      const positions: Array<[string, number, number]> = [];
      cy.nodes().forEach((n) => {
        const p = n.position();
        positions.push([n.id(), p.x, p.y]);
      });
      scope.postMessage({ positions });
      cy.destroy();
    });
    layout.run();
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

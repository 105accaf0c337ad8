// Module worker that lays a graph out off the window's thread: ForceAtlas2
// for a large graph (frames posted as it goes), or a layout of the graph
// library run headless in the drawing's box (headlessLayout.ts). Each message
// carries the whole graph and gets the positions back. The graph library
// loads only for its own layouts, so a ForceAtlas2 request starts without
// parsing it.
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
    const { runHeadlessLayout } = await import('./headlessLayout');
    scope.postMessage({ positions: await runHeadlessLayout(event.data) });
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

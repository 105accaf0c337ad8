// Module worker that lays a graph out off the window's thread: ForceAtlas2
// for a large graph (frames posted as it goes), or a layout of the graph
// library run headless in the drawing's box (headlessLayout.ts). Each message
// carries the whole graph and gets the positions back. The graph library
// loads only for its own layouts, so a ForceAtlas2 request starts without
// parsing it. ForceAtlas2 iterates in WebAssembly where the module loads, in
// TypeScript where it does not (the same positions either way).
import { loadForceKernel, type ForceKernel } from './forceAtlas2Wasm';
import { FORCE_LAYOUT, runForceLayout } from './forceLayout';
import { unpackGraph, type LayoutMessage, type LayoutReply, type LayoutRequest } from './layoutOnWorker';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<LayoutMessage>) => void) | null;
  postMessage: (message: LayoutReply, transfer?: Transferable[]) => void;
};

let kernel: Promise<ForceKernel | null> | null = null;

scope.onmessage = async (event) => {
  try {
    const message = event.data;
    const packed = 'packed' in message;
    const { options } = message;
    if (options.name === FORCE_LAYOUT) {
      kernel ??= loadForceKernel();
      // A graph known by node positions is laid out from its arrays as they came (no object per node or link).
      const graph = packed && typeof message.packed.ids === 'number' ? { count: message.packed.ids, ends: message.packed.edges } : packed ? unpackGraph(message.packed) : message;
      runForceLayout(graph, {
        kernel: await kernel,
        nodeSize: typeof options.nodeSize === 'number' ? options.nodeSize : undefined,
        timeBoundMs: typeof options.timeBoundMs === 'number' ? options.timeBoundMs : undefined,
        frameMs: typeof options.frameMs === 'number' ? options.frameMs : undefined,
      }, (reply, transfer) => {
        // The settled positions of a packed request go back packed too, in its order.
        if ('settled' in reply) scope.postMessage({ settled: reply.settled }, transfer);
        else if (packed && 'positions' in reply) {
          const settled = new Float64Array(2 * reply.positions.length);
          reply.positions.forEach(([, x, y], i) => {
            settled[2 * i] = x;
            settled[2 * i + 1] = y;
          });
          scope.postMessage({ settled }, [settled.buffer]);
        } else scope.postMessage(reply, transfer);
      });
      return;
    }
    const request: LayoutRequest = packed ? { options, box: message.box, ...unpackGraph(message.packed) } : message;
    const { runHeadlessLayout } = await import('./headlessLayout');
    scope.postMessage({ positions: await runHeadlessLayout(request) });
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

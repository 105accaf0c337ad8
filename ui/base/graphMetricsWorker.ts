// Module worker of the graph metrics. Each request carries the whole graph
// and gets its reply (two for "both"); of a shared computation, only the
// first block carries the neighbour rows, which the worker keeps for the
// blocks after it (the worker ends with the computation). The WebAssembly
// searches load first; requests that come meanwhile wait, in order.
import { answerGraphMetricsRequest, type GraphMetricsMemory, type GraphMetricsResponse } from './graphMetrics';
import { loadBrandesKernel } from './graphMetricsWasm';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: GraphMetricsResponse, transfer?: Transferable[]) => void;
};

const memory: GraphMetricsMemory = {};
const ready = loadBrandesKernel().then((kernel) => {
  memory.kernel = kernel;
});

scope.onmessage = (event: MessageEvent) => {
  void ready.then(() =>
    answerGraphMetricsRequest(event.data, (reply, transfer) => scope.postMessage(reply, transfer ?? []), memory),
  );
};

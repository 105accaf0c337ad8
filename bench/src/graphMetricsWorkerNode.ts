// The graph-metrics worker body on a Node worker thread, for the benchmark:
// with the WebAssembly searches as the interface's worker loads them, or
// without them when started with the data `{ typescript: true }`.
import { parentPort, workerData } from 'node:worker_threads';
import { answerGraphMetricsRequest, type GraphMetricsMemory } from '../../ui/base/graphMetrics';
import { loadBrandesKernel } from '../../ui/base/graphMetricsWasm';

const memory: GraphMetricsMemory = {};
const typescriptOnly = (workerData as { typescript?: boolean } | undefined)?.typescript === true;
const ready = typescriptOnly ? Promise.resolve() : loadBrandesKernel().then((kernel) => {
  if (!kernel) throw new Error('The WebAssembly searches did not load');
  memory.kernel = kernel;
});

parentPort?.on('message', (data) =>
  void ready.then(() => answerGraphMetricsRequest(data, (reply, transfer) => parentPort?.postMessage(reply, transfer ?? []), memory)),
);

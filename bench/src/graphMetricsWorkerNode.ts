// The graph-metrics worker body on a Node worker thread, for the benchmark.
import { parentPort } from 'node:worker_threads';
import { answerGraphMetricsRequest, type GraphMetricsMemory } from '../../ui/base/graphMetrics';

const memory: GraphMetricsMemory = {};

parentPort?.on('message', (data) =>
  answerGraphMetricsRequest(data, (reply, transfer) => parentPort?.postMessage(reply, transfer ?? []), memory),
);

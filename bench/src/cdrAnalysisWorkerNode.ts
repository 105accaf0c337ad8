// The CDR analyses' worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { cdrAnalysisHandler } from '../../ui/cdr/analytics/columnAnalyses';

const handle = cdrAnalysisHandler((m, transfer) => parentPort?.postMessage(m, (transfer ?? []) as ArrayBuffer[]));
parentPort?.on('message', handle);

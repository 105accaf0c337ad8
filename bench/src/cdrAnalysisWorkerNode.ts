// The CDR analyses' worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { answerCdrAnalysis } from '../../ui/cdr/analytics/columnAnalyses';

parentPort?.on('message', (data) => answerCdrAnalysis(data, (m, transfer) => parentPort?.postMessage(m, (transfer ?? []) as ArrayBuffer[])));

// The LAC analysis worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { answerSteps } from '../../ui/base/workerAnswer';
import { lacAnalysisSteps } from '../../ui/location/lacAnalysisColumns';

parentPort?.on('message', (data) => answerSteps(() => lacAnalysisSteps(data), (m, transfer) => parentPort?.postMessage(m, (transfer ?? []) as ArrayBuffer[])));

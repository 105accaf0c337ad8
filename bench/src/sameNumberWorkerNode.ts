// The LAC and SMS same-number worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { answerSameNumberColumns } from '../../ui/location/sameNumberColumns';

parentPort?.on('message', (data) => answerSameNumberColumns(data, (m, transfer) => parentPort?.postMessage(m, (transfer ?? []) as ArrayBuffer[])));

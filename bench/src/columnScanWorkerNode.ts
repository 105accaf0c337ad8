// The CDR tools' column-scan worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { answerColumnScan } from '../../ui/tools/columnScans';

parentPort?.on('message', (data) => answerColumnScan(data, (m, transfer) => parentPort?.postMessage(m, (transfer ?? []) as ArrayBuffer[])));

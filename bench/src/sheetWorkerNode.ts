// The spreadsheet worker body on a Node worker thread, for the benchmark.
import { parentPort } from 'node:worker_threads';
import { createSheetResponder } from '../../ui/records/sheetWorkerBody';

const respond = createSheetResponder((message, transfer) =>
  parentPort?.postMessage(message, (transfer ?? []) as ArrayBuffer[]),
);
parentPort?.on('message', (data) => void respond(data));

// The large-file worker body on a Node worker thread, for the benchmark.
import { parentPort } from 'node:worker_threads';
import { createSheetResponder } from '../../ui/records/readSpreadsheet';

const respond = createSheetResponder((message) => parentPort?.postMessage(message));
parentPort?.on('message', respond);

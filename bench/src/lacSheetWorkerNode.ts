// The LAC panel's spreadsheet worker body (the reader and the LAC row mapper)
// on a Node worker thread, for the benchmark.
import { parentPort } from 'node:worker_threads';
import { createSheetResponder } from '../../ui/records/sheetWorkerBody';
import { LAC_ROW_MAPPERS } from '../../ui/location/lacSheetMapping';

const respond = createSheetResponder((message, transfer) => parentPort?.postMessage(message, (transfer ?? []) as ArrayBuffer[]), LAC_ROW_MAPPERS);
parentPort?.on('message', (data) => void respond(data));

// Module worker: reads one spreadsheet off the interface thread.
import { createSheetResponder } from './sheetWorkerBody';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const respond = createSheetResponder((message, transfer) => scope.postMessage(message, transfer ?? []));
scope.onmessage = (event: MessageEvent) => void respond(event.data);

// Module worker: reads one CDR workbook and turns its rows into records off the interface thread.
import { createCdrSheetResponder } from './cdrSheetWorkerBody';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const respond = createCdrSheetResponder((message, transfer) => scope.postMessage(message, transfer ?? []));
scope.onmessage = (event: MessageEvent) => void respond(event.data);

// Module worker: reads one large sheet off the interface thread and answers once.
import { createSheetResponder } from './readSpreadsheet';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const respond = createSheetResponder((message) => scope.postMessage(message));
scope.onmessage = (event: MessageEvent) => respond(event.data);

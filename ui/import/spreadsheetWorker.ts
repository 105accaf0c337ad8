// Module worker: reads one large sheet off the interface thread and answers once.
import { answerSheetRequest } from './readSpreadsheet';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent) => {
  scope.postMessage(answerSheetRequest(event.data));
};

// Module worker of the CDR store's analyses that read no record, for one
// filtered list: it keeps the columns the thread sends and answers each
// request with progress and then its answer. The thread ends it when no
// request waits any more (answered, or dropped by a newer list or a closed view).
import { cdrAnalysisHandler, type CdrAnalysisMessage } from './columnAnalyses';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: CdrAnalysisMessage, transfer?: Transferable[]) => void;
};

const handle = cdrAnalysisHandler((m, transfer) => scope.postMessage(m, transfer ?? []));
scope.onmessage = (event: MessageEvent) => handle(event.data);

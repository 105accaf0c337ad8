// Module worker of the CDR store's analyses that read no record: each
// message is one request (one analysis' columns), answered with progress and
// then its answer. It keeps nothing between requests; the thread ends it
// when the answer is in, or when a newer list or a closed view drops it.
import { answerCdrAnalysis, type CdrAnalysisMessage } from './columnAnalyses';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: CdrAnalysisMessage, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  answerCdrAnalysis(event.data, (m, transfer) => scope.postMessage(m, transfer ?? []));
};

// Module worker of the LAC analyses: each message is one request over the
// record columns (typed arrays and the joined text table, transferred),
// answered with progress and then compact tables, transferred. It keeps
// nothing between requests; a newer request ends this worker and starts another.
import { answerSteps } from '../base/workerAnswer';
import { lacAnalysisSteps, type LacAnalysisAnswer } from './lacAnalysisColumns';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: unknown, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  answerSteps<LacAnalysisAnswer>(() => lacAnalysisSteps(event.data), (m, transfer) => scope.postMessage(m, transfer ?? []));
};

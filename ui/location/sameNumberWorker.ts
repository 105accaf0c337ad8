// Module worker of the LAC and SMS same-number scans: each message is one
// request (a list's id columns and the number table), answered with progress
// and then compact tables, transferred. It keeps nothing between requests; a
// newer request ends this worker and starts another.
import { answerSameNumberColumns, type SameNumberColumnMessage } from './sameNumberColumns';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: SameNumberColumnMessage, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  answerSameNumberColumns(event.data, (m, transfer) => scope.postMessage(m, transfer ?? []));
};

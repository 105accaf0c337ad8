// Module worker of the CDR tools' column scans: each message is one request
// (list columns and tables of ids), answered with progress and then compact
// tables, transferred. It keeps nothing between requests; a newer request
// ends this worker and starts another.
import { answerColumnScan, type ColumnScanMessage } from './columnScans';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: ColumnScanMessage, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  answerColumnScan(event.data, (m, transfer) => scope.postMessage(m, transfer ?? []));
};

// Module worker of the graph metrics. It keeps nothing between requests:
// each message carries the whole graph (or the compact rows of one block of
// a shared computation) and gets its reply (two for "both").
import { answerGraphMetricsRequest, type GraphMetricsResponse } from './graphMetrics';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: GraphMetricsResponse, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  answerGraphMetricsRequest(event.data, (reply, transfer) => scope.postMessage(reply, transfer ?? []));
};

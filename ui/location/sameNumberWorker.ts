// Module worker of the same-number detection: the scan over the fields'
// columns, answered as groups and record positions (see sameNumberColumns).
import { sameNumberJob, type SameNumberReply, type SameNumberRequest } from './sameNumberColumns';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: SameNumberReply, transfer?: Transferable[]) => void;
};

scope.onmessage = (event: MessageEvent) => {
  const { reply, transfer } = sameNumberJob(event.data as SameNumberRequest);
  scope.postMessage(reply, transfer);
};

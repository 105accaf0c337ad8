// Module worker of the tower database load: reads the tower files and builds
// the index away from the interface thread (see towerLoadJob).
import { towerLoadJob, type TowerLoadReply } from './towerLoadJob';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: TowerLoadReply, transfer?: Transferable[]) => void;
};

const handle = towerLoadJob((reply, transfer) => scope.postMessage(reply, transfer ?? []));
scope.onmessage = (event: MessageEvent) => handle(event.data);

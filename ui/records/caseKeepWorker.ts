// Module worker: writes the kept copy of a dropped file (its bytes read and
// stored here, so the window's thread never copies or serialises them).
import { indexedDbCaseKeeper, type KeepOptions } from './caseKeeper';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const keeper = indexedDbCaseKeeper();

interface KeepRequest {
  id: number;
  panel: string;
  file: File;
  sourceName: string;
  options?: KeepOptions;
}

scope.onmessage = (event: MessageEvent<KeepRequest>) => {
  const { id, panel, file, sourceName, options } = event.data;
  void keeper.keep(panel, file, sourceName, options).then((outcome) => scope.postMessage({ id, outcome }));
};

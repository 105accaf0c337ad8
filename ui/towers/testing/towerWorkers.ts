// Tower-load workers for tests: the worker's own job run in-process, each
// message cloned (buffers transferred, so a sender that reads a buffer it gave
// away fails as it would in a browser) and delivered on a later turn.
import { towerLoadJob, type TowerLoadReply, type TowerLoadRequest } from '../towerLoadJob';

export interface FakeTowerWorkerOptions {
  /** Replaces the answer to a request (e.g. a failure). */
  reply?: (request: TowerLoadRequest) => TowerLoadReply | 'crash' | undefined;
}

export function fakeTowerWorker(options: FakeTowerWorkerOptions = {}): Worker {
  let ended = false;
  const w = {
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    onmessageerror: null,
    postMessage(message: TowerLoadRequest, transfer: Transferable[] = []) {
      const data = structuredClone(message, { transfer });
      setTimeout(() => {
        if (ended) return;
        const own = options.reply?.(data);
        if (own === 'crash') w.onerror?.({ message: 'Uncaught RangeError: out of memory', preventDefault() {} } as unknown as ErrorEvent);
        else if (own) w.onmessage?.({ data: own } as MessageEvent);
        else handle(data);
      }, 0);
    },
    terminate() {
      ended = true;
    },
  };
  const handle = towerLoadJob((reply, transfer = []) => {
    const data = structuredClone(reply, { transfer });
    setTimeout(() => !ended && w.onmessage?.({ data } as MessageEvent), 0);
  });
  return w as unknown as Worker;
}

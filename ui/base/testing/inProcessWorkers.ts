// Stand-ins for module workers in tests: each message is answered in this
// process a turn later, from a structured copy (as a worker receives it),
// by the worker body's own answer function; a worker that was ended answers
// no more. `inProcessWorker` makes one to hand to a client's `start`;
// `inProcessWorkers` puts a class in place of `Worker` for the views.
import { vi } from 'vitest';

/** A worker body's answer: the request and the way its messages go back. */
export type WorkerAnswer = (request: never, reply: (message: unknown) => void) => void;

export interface InProcessWorker {
  terminated: boolean;
  onmessage: ((e: MessageEvent) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
  postMessage(data: unknown): void;
  terminate(): void;
}

/** One stand-in answering through `answer` (a function that answers nothing keeps a request open until it is ended). */
export function inProcessWorker(answer: WorkerAnswer): InProcessWorker {
  const w: InProcessWorker = {
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(data) {
      setTimeout(() => {
        if (!w.terminated) answer(structuredClone(data) as never, (m) => w.onmessage?.({ data: m } as MessageEvent));
      });
    },
    terminate() {
      w.terminated = true;
    },
  };
  return w;
}

export interface InProcessWorkers {
  /** Every worker started since `install`. */
  readonly started: InProcessWorker[];
  /** False keeps the workers silent, so a request stays open until the view ends it. */
  answering: boolean;
  /** Puts the stand-in in place of `Worker` (undone by `vi.unstubAllGlobals`). */
  install(): void;
}

/**
 * Stand-ins for `new Worker(url)`: `answer` answers each request; a worker
 * whose url `accepts` refuses cannot start (its client then runs on the thread).
 */
export function inProcessWorkers(answer: WorkerAnswer, accepts: (url: string) => boolean = () => true): InProcessWorkers {
  const workers: InProcessWorkers = {
    started: [],
    answering: true,
    install() {
      workers.started.length = 0;
      workers.answering = true;
      vi.stubGlobal('Worker', StandIn);
    },
  };
  function StandIn(url: URL | string): InProcessWorker {
    if (!accepts(String(url))) throw new Error('no such worker here');
    const w = inProcessWorker(answer);
    const post = w.postMessage;
    w.postMessage = (data) => {
      if (workers.answering) post(data);
    };
    workers.started.push(w);
    return w;
  }
  return workers;
}

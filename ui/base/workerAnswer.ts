// The loop of a worker that answers one request from steps: progress now and
// then, then the answer with its typed arrays transferred, or the error.

export type StepsMessage<A> = { progress: number } | { answer: A } | { error: string };

/** The typed arrays among an object's values, to transfer rather than copy. */
export function typedArrayBuffers(value: object): ArrayBuffer[] {
  const out = new Set<ArrayBuffer>();
  for (const v of Object.values(value)) if (ArrayBuffer.isView(v)) out.add(v.buffer as ArrayBuffer);
  return [...out];
}

/** Runs the steps `make` gives to their answer, reporting progress at most every `progressEvery` ms. */
export function answerSteps<A extends object>(
  make: () => Generator<number, A, void>,
  report: (m: StepsMessage<A>, transfer?: ArrayBuffer[]) => void,
  progressEvery = 50,
): void {
  try {
    const steps = make();
    let last = 0;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        report({ answer: r.value }, typedArrayBuffers(r.value));
        return;
      }
      const now = Date.now();
      if (now - last >= progressEvery) {
        last = now;
        report({ progress: r.value });
      }
    }
  } catch (e) {
    report({ error: e instanceof Error ? e.message : String(e) });
  }
}

export interface WorkerRequestOptions {
  signal?: AbortSignal;
  onProgress?: (done: number) => void;
  /** The error a request whose signal aborts rejects with. */
  cancelled: () => Error;
  /** The error's text when the worker fails without one. */
  failure: string;
}

/**
 * One request on a worker of its own (`start` makes it), answered through
 * `answerSteps`' messages; the worker ends with the answer, an error or the
 * signal. The request's typed arrays are transferred: it holds copies of its own.
 */
export function runOnWorker<A>(start: () => Worker, request: object, o: WorkerRequestOptions): Promise<A> {
  const { signal, onProgress } = o;
  if (signal?.aborted) return Promise.reject(o.cancelled());
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = start();
    } catch (e) {
      reject(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    let settled = false;
    const finish = (error: Error | null, answer?: A) => {
      if (settled) return;
      settled = true;
      signal?.removeEventListener('abort', abort);
      worker.terminate();
      if (error) reject(error);
      else resolve(answer!);
    };
    const abort = () => finish(o.cancelled());
    signal?.addEventListener('abort', abort, { once: true });
    worker.onmessage = (event: MessageEvent<StepsMessage<A>>) => {
      if (settled) return;
      const m = event.data;
      if ('error' in m) finish(new Error(m.error));
      else if ('progress' in m) onProgress?.(m.progress);
      else finish(null, m.answer);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      finish(new Error(event.message || o.failure));
    };
    worker.postMessage(request, typedArrayBuffers(request));
  });
}

/** What a worker's loop `run` answers, taken on this thread at once (where no worker can start: Node, tests). */
export function answerHere<A>(run: (report: (m: StepsMessage<A>) => void) => void): A {
  let out: { answer: A } | null = null;
  let failure = '';
  run((m) => {
    if ('answer' in m) out = { answer: m.answer };
    else if ('error' in m) failure = m.error;
  });
  if (!out) throw new Error(failure || 'The scan gave no answer');
  return (out as { answer: A }).answer;
}

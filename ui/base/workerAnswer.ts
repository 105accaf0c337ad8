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

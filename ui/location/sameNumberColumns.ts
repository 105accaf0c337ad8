// The LAC and SMS views' same-number worker: its messages and its loop
// around the one column scan (base/sameNumberColumns).
import { sameNumberColumnSteps, type SameNumberColumnRequest, type SameNumberColumnTable } from '../base/sameNumberColumns';

export { sameNumberColumnSteps, type SameNumberColumnRequest, type SameNumberColumnTable };

/** Messages of the worker: progress now and then, then the answer or the error. */
export type SameNumberColumnMessage = { progress: number } | { answer: SameNumberColumnTable } | { error: string };

/** The typed arrays of a request or an answer, to transfer rather than copy. */
export function buffersOf(value: SameNumberColumnRequest | SameNumberColumnTable): ArrayBuffer[] {
  const out = new Set<ArrayBuffer>();
  for (const v of Object.values(value)) if (ArrayBuffer.isView(v)) out.add(v.buffer as ArrayBuffer);
  return [...out];
}

/** Runs a request to its answer, reporting progress through `report` (the worker's loop). */
export function answerSameNumberColumns(
  q: SameNumberColumnRequest,
  report: (m: SameNumberColumnMessage, transfer?: ArrayBuffer[]) => void,
  progressEvery = 50,
): void {
  try {
    const steps = sameNumberColumnSteps(q);
    let last = 0;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        report({ answer: r.value }, buffersOf(r.value));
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

// The LAC and SMS views' same-number worker: its messages and its loop
// around the one column scan (base/sameNumberColumns).
import { sameNumberColumnSteps, type SameNumberColumnRequest, type SameNumberColumnTable } from '../base/sameNumberColumns';
import { answerSteps } from '../base/workerAnswer';

export { sameNumberColumnSteps, type SameNumberColumnRequest, type SameNumberColumnTable };

/** Messages of the worker: progress now and then, then the answer or the error. */
export type SameNumberColumnMessage = { progress: number } | { answer: SameNumberColumnTable } | { error: string };

/** Runs a request to its answer, reporting progress through `report` (the worker's loop). */
export function answerSameNumberColumns(
  q: SameNumberColumnRequest,
  report: (m: SameNumberColumnMessage, transfer?: ArrayBuffer[]) => void,
  progressEvery = 50,
): void {
  answerSteps(() => sameNumberColumnSteps(q), report, progressEvery);
}

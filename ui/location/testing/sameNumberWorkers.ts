// A stand-in for the same-number module worker in view tests: it answers in
// this process (structured copies, a turn later) and records every worker
// started and whether it was ended. `answering = false` keeps the workers
// silent, so a scan stays open until the view ends it.
import { inProcessWorkers, type InProcessWorkers } from '../../base/testing/inProcessWorkers';
import { answerSameNumberColumns } from '../sameNumberColumns';

export function standInSameNumberWorkers(): InProcessWorkers {
  return inProcessWorkers((q, reply) => answerSameNumberColumns(q, reply, 0));
}

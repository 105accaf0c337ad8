// Module worker of the entity profiler's index: it keeps the texts and the
// indexes of the sources it was sent for as long as it lives, and answers
// each search with the matching keys and record positions, transferred. A
// newer search or a change of the sources ends this worker.
import { answerProfilerIndex, ProfilerIndexState, type ProfilerIndexMessage } from './profilerIndex';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage: (message: ProfilerIndexMessage, transfer?: Transferable[]) => void;
};

const state = new ProfilerIndexState();
scope.onmessage = (event: MessageEvent) => {
  answerProfilerIndex(state, event.data, (m, transfer) => scope.postMessage(m, transfer ?? []));
};

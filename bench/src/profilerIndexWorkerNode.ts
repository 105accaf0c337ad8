// The entity profiler's index worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { answerProfilerIndex, ProfilerIndexState } from '../../ui/suspects/profilerIndex';

const state = new ProfilerIndexState();
parentPort?.on('message', (data) => answerProfilerIndex(state, data, (m, transfer) => parentPort?.postMessage(m, transfer ?? [])));

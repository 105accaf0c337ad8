// The same-number worker body on a Node worker thread, for the benchmarks.
import { parentPort } from 'node:worker_threads';
import { sameNumberJob, type SameNumberRequest } from '../../ui/location/sameNumberColumns';

parentPort?.on('message', (data) => {
  const { reply, transfer } = sameNumberJob(data as SameNumberRequest);
  parentPort?.postMessage(reply, transfer);
});

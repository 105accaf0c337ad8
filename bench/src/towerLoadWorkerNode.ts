// The tower-load worker body on a Node worker thread, for the benchmark.
import { parentPort } from 'node:worker_threads';
import { towerLoadJob } from '../../ui/towers/towerLoadJob';

const handle = towerLoadJob((reply, transfer) => parentPort?.postMessage(reply, (transfer ?? []) as ArrayBuffer[]));
parentPort?.on('message', (data) => handle(data));

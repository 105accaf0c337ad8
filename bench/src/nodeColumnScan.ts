// The column-scan worker (columnScanWorkerNode.mjs beside the bundle) on a
// Node worker thread, dressed as the browser Worker the client starts.
import { nodeWorker } from './nodeWorker';

export const nodeColumnScanWorker = (): Worker => nodeWorker('columnScanWorkerNode.mjs');

// Runs the VoIP and statement store-columns benchmark from the interface
// project (plain object: this file sits outside ui/), with full collections
// (--expose-gc) so the heap a store holds is measured after one.
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['import/testing/storeColumnsBench.run.ts'],
    environment: 'node',
    testTimeout: 900_000,
    fileParallelism: false,
    pool: 'forks',
    execArgv: ['--expose-gc', '--max-old-space-size=8000'],
    maxWorkers: 1,
  },
};

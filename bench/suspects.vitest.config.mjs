// Runs the watch-mark and number-matching benchmark from the interface
// project (plain object: this file sits outside ui/).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['suspects/testing/matchingBench.run.ts', 'suspects/testing/profilerBench.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
    fileParallelism: false,
  },
};

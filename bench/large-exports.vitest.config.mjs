// Runs the large-export benchmark from the interface project (plain object:
// this file sits outside ui/ and cannot resolve vitest's helpers).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['base/testing/largeExportBench.run.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
    fileParallelism: false,
  },
};

// Runs the Chromium tower-dump benchmark from the interface project (plain
// object: this file sits outside ui/ and cannot resolve vitest's helpers).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['location/testing/lacWindowBench.run.ts'],
    environment: 'node',
    testTimeout: 3_600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
};

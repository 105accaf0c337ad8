// Runs the statement parser and fraud pool benchmark from the interface
// project (plain object: this file sits outside ui/).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['mobile_money/testing/statementBench.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
    fileParallelism: false,
  },
};

// Runs the statement views benchmark from the interface project (plain
// object: this file sits outside ui/).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['mobile_money/testing/statementViewsBench.run.ts'],
    environment: 'node',
    testTimeout: 900_000,
    fileParallelism: false,
  },
};

// Runs the large-graph layout benchmark from the interface project (plain
// object: this file sits outside ui/ and cannot resolve vitest's helpers).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: ['graphs/testing/layoutPictures.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
  },
};

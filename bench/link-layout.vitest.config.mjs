// Runs the large-graph layout benchmark from the interface project (plain
// object: this file sits outside ui/ and cannot resolve vitest's helpers).
// LAYOUT_CHROMIUM=1: the same timings in Chromium instead of Node.
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: [process.env.LAYOUT_CHROMIUM ? 'graphs/testing/forceTimesChromium.run.ts' : 'graphs/testing/layoutPictures.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
  },
};

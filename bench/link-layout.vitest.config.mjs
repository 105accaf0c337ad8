// Runs the large-graph layout benchmark from the interface project (plain
// object: this file sits outside ui/ and cannot resolve vitest's helpers).
// LAYOUT_CHROMIUM=1: the same timings in Chromium; LAYOUT_DESKTOP=1: the
// iterations in the desktop window. LAYOUT_MEMORY=1: what the layout worker
// holds for a tower dump, with full collections (--expose-gc).
import { fileURLToPath } from 'node:url';

const run = process.env.LAYOUT_MEMORY
  ? 'graphs/testing/layoutMemory.run.ts'
  : process.env.LAYOUT_DESKTOP
  ? 'graphs/testing/forceTimesDesktop.run.ts'
  : process.env.LAYOUT_CHROMIUM
    ? 'graphs/testing/forceTimesChromium.run.ts'
    : 'graphs/testing/layoutPictures.run.ts';

export default {
  root: fileURLToPath(new URL('../ui', import.meta.url)),
  test: {
    include: [run],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 120_000,
    ...(process.env.LAYOUT_MEMORY ? { pool: 'forks', poolOptions: { forks: { execArgv: ['--expose-gc'], singleFork: true } } } : {}),
  },
};

// Bundles the tower and store benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: process.env.BENCH_BUILD_DIR ?? 'out/tower-build',
  input: {
    towerStoreBench: path.join(here, 'src/towerStoreBench.ts'),
    towerLoadWorkerNode: path.join(here, 'src/towerLoadWorkerNode.ts'),
  },
});

// Bundles the million-record case benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/million-case-build',
  input: {
    millionCaseBench: path.join(here, 'src/millionCaseBench.ts'),
    towerLoadWorkerNode: path.join(here, 'src/towerLoadWorkerNode.ts'),
    columnScanWorkerNode: path.join(here, 'src/columnScanWorkerNode.ts'),
    cdrAnalysisWorkerNode: path.join(here, 'src/cdrAnalysisWorkerNode.ts'),
    profilerIndexWorkerNode: path.join(here, 'src/profilerIndexWorkerNode.ts'),
  },
});

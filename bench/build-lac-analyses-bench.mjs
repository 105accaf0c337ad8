// Bundles the LAC analyses benchmark with the interface modules it measures and the worker body it starts, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/lac-analyses-build',
  input: {
    lacAnalysesBench: path.join(here, 'src/lacAnalysesBench.ts'),
    lacAnalysisWorkerNode: path.join(here, 'src/lacAnalysisWorkerNode.ts'),
    sameNumberWorkerNode: path.join(here, 'src/sameNumberWorkerNode.ts'),
  },
});

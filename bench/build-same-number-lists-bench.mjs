// Bundles the LAC and SMS same-number benchmark and the worker body it starts, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/same-number-lists-build',
  input: {
    sameNumberListsBench: path.join(here, 'src/sameNumberListsBench.ts'),
    sameNumberWorkerNode: path.join(here, 'src/sameNumberWorkerNode.ts'),
  },
});

// Bundles the placed-list walks benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/placed-walks-build',
  input: { placedWalksBench: path.join(here, 'src/placedWalksBench.ts') },
});

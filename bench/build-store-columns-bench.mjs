// Bundles the store-columns benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/store-columns-build',
  input: { storeColumnsBench: path.join(here, 'src/storeColumnsBench.ts') },
});

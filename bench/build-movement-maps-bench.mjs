// Bundles the movement maps benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/movement-maps-build',
  input: { movementMapsBench: path.join(here, 'src/movementMapsBench.ts') },
});

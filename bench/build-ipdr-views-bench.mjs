// Bundles the IPDR views benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/ipdr-views-build',
  input: { ipdrViewsBench: path.join(here, 'src/ipdrViewsBench.ts') },
});

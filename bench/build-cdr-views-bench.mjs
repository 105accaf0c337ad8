// Bundles the CDR views benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/cdr-views-build',
  input: { cdrViewsBench: path.join(here, 'src/cdrViewsBench.ts') },
});

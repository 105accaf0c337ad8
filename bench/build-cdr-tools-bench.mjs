// Bundles the CDR tools benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/cdr-tools-build',
  input: { cdrToolsBench: path.join(here, 'src/cdrToolsBench.ts') },
});

// Bundles the second CDR tools benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/cdr-tools2-build',
  input: { cdrTools2Bench: path.join(here, 'src/cdrTools2Bench.ts') },
});

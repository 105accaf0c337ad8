// Bundles the frame dialogs benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/frame-dialogs-build',
  input: { frameDialogsBench: path.join(here, 'src/frameDialogsBench.ts') },
});

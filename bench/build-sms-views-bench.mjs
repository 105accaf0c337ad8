// Bundles the SMS views benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/sms-views-build',
  input: { smsViewsBench: path.join(here, 'src/smsViewsBench.ts') },
});

// Bundles the known-answer case benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here, xlsxAlias } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/known-case-build',
  input: { knownCaseBench: path.join(here, 'src/knownCaseBench.ts') },
  resolve: { alias: xlsxAlias },
});

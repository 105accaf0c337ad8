// Bundles the sheet import benchmark (and the interface modules it measures) for Node.
import path from 'node:path';
import { bundleForNode, here, xlsxAlias } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/sheet-import-build',
  resolve: { alias: xlsxAlias },
  input: {
    sheetImportBench: path.join(here, 'src/sheetImportBench.ts'),
    sheetWorkerNode: path.join(here, 'src/sheetWorkerNode.ts'),
    lacSheetWorkerNode: path.join(here, 'src/lacSheetWorkerNode.ts'),
  },
});

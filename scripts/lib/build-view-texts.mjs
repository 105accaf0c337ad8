// Bundles the view-text walk for Node with the benchmark generators its
// generated case is written by, as the benchmarks are bundled.
import path from 'node:path';
import { bundleForNode, here, playwrightFromUi, ui, xlsxAlias } from '../../bench/bundleForNode.mjs';

await bundleForNode({
  outDir: path.relative(here, process.argv[2]),
  resolve: { alias: xlsxAlias },
  input: {
    viewTexts: path.join(ui, 'e2e/viewTexts.ts'),
    lacDumpBench: path.join(here, 'src/lacDumpBench.ts'),
    cdrImportBench: path.join(here, 'src/cdrImportBench.ts'),
    sheetImportBench: path.join(here, 'src/sheetImportBench.ts'),
  },
  ...playwrightFromUi,
});

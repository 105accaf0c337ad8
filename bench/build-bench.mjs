// Bundles the benchmark (and the interface modules it measures) for Node.
import path from 'node:path';
import { bundleForNode, here, playwrightFromUi, xlsxAlias } from './bundleForNode.mjs';

await bundleForNode({
  outDir: process.env.BENCH_BUILD_DIR ?? 'out/cdr-import-build',
  resolve: { alias: xlsxAlias },
  input: {
    cdrImportBench: path.join(here, 'src/cdrImportBench.ts'),
    sheetWorkerNode: path.join(here, 'src/sheetWorkerNode.ts'),
    sheetWorkerPreviousNode: path.join(here, 'src/sheetWorkerPreviousNode.ts'),
    cdrImportBrowser: path.join(here, 'src/cdrImportBrowser.ts'),
    lacDumpBench: path.join(here, 'src/lacDumpBench.ts'),
  },
  ...playwrightFromUi,
});

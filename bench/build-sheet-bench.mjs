// Bundles the sheet import benchmark (and the interface modules it measures) for Node.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '../ui');
const { build } = await import(pathToFileURL(path.join(ui, 'node_modules/vite/dist/node/index.js')).href);

await build({
  configFile: false,
  logLevel: 'warn',
  root: here,
  resolve: { alias: { '@e965/xlsx': path.join(ui, 'node_modules/@e965/xlsx/xlsx.mjs') } },
  ssr: { noExternal: true, target: 'node' },
  build: {
    ssr: true,
    target: 'node20',
    outDir: path.join(here, 'out/sheet-import-build'),
    emptyOutDir: true,
    minify: false,
    rollupOptions: {
      input: { sheetImportBench: path.join(here, 'src/sheetImportBench.ts') },
      output: { format: 'es', entryFileNames: '[name].mjs' },
    },
  },
});

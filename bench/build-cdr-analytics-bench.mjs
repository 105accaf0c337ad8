// Bundles the CDR analytics and graph-metrics benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '../ui');
const { build } = await import(pathToFileURL(path.join(ui, 'node_modules/vite/dist/node/index.js')).href);

await build({
  configFile: false,
  logLevel: 'warn',
  root: here,
  ssr: { noExternal: true, target: 'node' },
  build: {
    ssr: true,
    target: 'node20',
    outDir: path.join(here, 'out/cdr-analytics-build'),
    emptyOutDir: true,
    minify: false,
    rollupOptions: {
      input: { cdrAnalyticsBench: path.join(here, 'src/cdrAnalyticsBench.ts') },
      output: { format: 'es', entryFileNames: '[name].mjs' },
    },
  },
});

// What every benchmark bundle shares: the interface's own Vite, an SSR build
// for Node 20 into bench/out, unminified so profiles read as the source.
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const ui = path.resolve(here, '../ui');

/** The browser build of SheetJS, as the interface bundles it. */
export const xlsxAlias = { '@e965/xlsx': path.join(ui, 'node_modules/@e965/xlsx/xlsx.mjs') };

/** Bundle settings that leave the browser driver a package of the interface, loaded from there. */
export const playwrightFromUi = {
  rollupOptions: { external: (id) => id.includes('playwright-core') },
  output: { paths: { 'playwright-core': pathToFileURL(path.join(ui, 'node_modules/playwright-core/index.mjs')).href } },
};

/**
 * Bundles `input` (entry name -> source path) into `outDir` (under bench/).
 * `resolve` and extra `rollupOptions`/`output` settings are passed on as given.
 */
export async function bundleForNode({ outDir, input, resolve, rollupOptions = {}, output = {} }) {
  const { build } = await import(pathToFileURL(path.join(ui, 'node_modules/vite/dist/node/index.js')).href);
  await build({
    configFile: false,
    logLevel: 'warn',
    root: here,
    ...(resolve ? { resolve } : {}),
    ssr: { noExternal: true, target: 'node' },
    build: {
      ssr: true,
      target: 'node20',
      outDir: path.join(here, outDir),
      emptyOutDir: true,
      minify: false,
      rollupOptions: {
        input,
        ...rollupOptions,
        output: { format: 'es', entryFileNames: '[name].mjs', ...output },
      },
    },
  });
  // The WebAssembly modules are found beside the bundle, as the interface build finds them beside its code.
  for (const wasm of [path.join(ui, 'records/generated/sheet_reader.wasm'), path.join(ui, 'base/generated/graph_metrics.wasm'), path.join(ui, 'graphs/generated/force_layout.wasm')]) {
    if (!existsSync(wasm)) continue;
    for (const folder of ['generated', 'assets/generated']) {
      mkdirSync(path.join(here, outDir, folder), { recursive: true });
      copyFileSync(wasm, path.join(here, outDir, folder, path.basename(wasm)));
    }
  }
}

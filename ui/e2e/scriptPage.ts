// A page of one module script, bundled by Vite as the interface is (module
// workers included), for browser flows that drive interface modules directly.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';

export interface ScriptPage {
  /** The temporary folder; remove it when done. */
  work: string;
  /** The built page, to serve with `startBrowser({ distDir })`. */
  dist: string;
}

/** Builds `main` (TypeScript source of the page's script) in a new temporary folder. */
export async function buildScriptPage(prefix: string, main: string): Promise<ScriptPage> {
  const work = mkdtempSync(join(tmpdir(), prefix));
  const src = join(work, 'src');
  mkdirSync(src);
  writeFileSync(join(src, 'index.html'), '<!doctype html><meta charset="utf-8"><script type="module" src="./main.ts"></script>');
  writeFileSync(join(src, 'main.ts'), main);
  const dist = join(work, 'dist');
  await build({
    configFile: false,
    root: src,
    base: './',
    logLevel: 'warn',
    worker: { format: 'es' },
    build: { outDir: dist, emptyOutDir: true },
  });
  return { work, dist };
}

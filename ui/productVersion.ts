// The product's version has one home, the project line of the top
// CMakeLists.txt; the interface build, its tests and the desktop checks read
// it from there.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export function productVersion(cmakeLists = join(here, '..', 'CMakeLists.txt')): string {
  const m = /^\s*project\(\s*kestrium\s+VERSION\s+(\d+\.\d+\.\d+)\b/im.exec(readFileSync(cmakeLists, 'utf8'));
  if (!m) throw new Error(`no "project(kestrium VERSION x.y.z" line in ${cmakeLists}`);
  return m[1];
}

/** The build setting that carries it into the page (see shell/appVersion.ts). */
export const versionDefine = () => ({ __KESTRIUM_VERSION__: JSON.stringify(productVersion()) });

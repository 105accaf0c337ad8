import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { productVersion } from '../productVersion';
import { BUILD_VERSION } from './appVersion';

describe('the product version', () => {
  it('the page shows the version of the project line, and npm\'s own files carry none of their own', () => {
    const version = productVersion();
    expect(version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(BUILD_VERSION).toBe(version);
    // The interface is a private package, so npm needs no version in these
    // two; one written there would be a second home for the product's.
    const pkg = JSON.parse(readFileSync(join(__dirname, '..', 'package.json'), 'utf8'));
    const lock = JSON.parse(readFileSync(join(__dirname, '..', 'package-lock.json'), 'utf8'));
    expect(pkg.private).toBe(true);
    expect([pkg.version, lock.version, lock.packages[''].version]).toEqual([undefined, undefined, undefined]);
  });

  it('is read from the project line only, and a CMakeLists without one is an error', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kestrium-version-'));
    try {
      const file = join(dir, 'CMakeLists.txt');
      writeFileSync(file, 'cmake_minimum_required(VERSION 3.25)\nproject(kestrium VERSION 2.10.7 LANGUAGES C CXX)\n');
      expect(productVersion(file)).toBe('2.10.7');
      writeFileSync(file, 'cmake_minimum_required(VERSION 3.25)\nproject(kestrium LANGUAGES C CXX)\n');
      expect(() => productVersion(file)).toThrow(/no "project\(kestrium VERSION/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

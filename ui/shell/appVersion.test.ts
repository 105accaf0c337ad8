import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { productVersion } from '../productVersion';
import { BUILD_VERSION } from './appVersion';

describe('the product version', () => {
  it('the page shows the version of the project line, and npm\'s own files agree with it', () => {
    const version = productVersion();
    expect(version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(BUILD_VERSION).toBe(version);
    // npm wants a version of its own in these two; they follow the project line.
    const pkg = JSON.parse(readFileSync(join(__dirname, '..', 'package.json'), 'utf8'));
    const lock = JSON.parse(readFileSync(join(__dirname, '..', 'package-lock.json'), 'utf8'));
    expect([pkg.version, lock.version, lock.packages[''].version]).toEqual([version, version, version]);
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

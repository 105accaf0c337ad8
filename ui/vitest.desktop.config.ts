import { defineConfig } from 'vitest/config';

// Desktop checks: the real host window driven by WebKitWebDriver (see
// e2e/desktop.ts). ctest runs them under xvfb-run after the host is built.
export default defineConfig({
  test: {
    include: ['e2e/**/*.desktop.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});

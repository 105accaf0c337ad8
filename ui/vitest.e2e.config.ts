import { defineConfig } from 'vitest/config';

// Browser flows: Playwright (playwright-core) driving Debian's Chromium
// against the built interface served on loopback. See e2e/browser.ts.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});

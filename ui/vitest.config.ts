import { configDefaults, defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { regionBordersPlugin } from './maps/regionBorders';
import { versionDefine } from './productVersion';

// Unit tests sit beside the code. Files that depend on the local time zone
// end in `.tz.test.ts(x)`; scripts/test runs them under a second zone too.
// Every folder is found by the pattern; ui/e2e holds the browser and desktop
// flows, which have configurations of their own.
export default defineConfig({
  plugins: [react(), regionBordersPlugin()],
  define: versionDefine(),
  test: {
    include: ['*/**/*.test.{ts,tsx}'],
    exclude: [...configDefaults.exclude, 'e2e/**'],
    environment: 'node',
    pool: 'forks',
    // Every file runs under the network guard (base/testing/fetchGuard.ts).
    setupFiles: ['base/testing/setupTests.ts'],
    // Component tests render whole views; on a busy machine 5 s is not enough.
    testTimeout: 20_000,
  },
});

import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { regionBordersPlugin } from './maps/regionBorders';
import { versionDefine } from './productVersion';

// The build is embedded into the host's asset table; relative URLs keep it
// independent of the application scheme's origin.
export default defineConfig({
  base: './',
  define: versionDefine(),
  plugins: [react(), regionBordersPlugin()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4000,
  },
  worker: { format: 'es' },
});

// Bundles the CDR analytics and graph-metrics benchmark with the interface modules it measures, for Node.
import path from 'node:path';
import { bundleForNode, here } from './bundleForNode.mjs';

await bundleForNode({
  outDir: 'out/cdr-analytics-build',
  input: {
    cdrAnalyticsBench: path.join(here, 'src/cdrAnalyticsBench.ts'),
    graphMetricsWorkerNode: path.join(here, 'src/graphMetricsWorkerNode.ts'),
    cdrStoreBench: path.join(here, 'src/cdrStoreBench.ts'),
  },
});

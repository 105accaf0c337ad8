// Starts the graph-metrics module worker; Vite bundles it as its own chunk.
export function createGraphMetricsWorker(): Worker {
  return new Worker(new URL('./graphMetricsWorker.ts', import.meta.url), { type: 'module' });
}

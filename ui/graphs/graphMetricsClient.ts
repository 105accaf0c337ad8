// Starts the graph-metrics module worker; Vite bundles it as its own chunk.
import type { CentralityMetrics, GraphCommunity, GraphMetricsResponse } from './graphMetrics';

export function createGraphMetricsWorker(): Worker {
  return new Worker(new URL('./graphMetricsWorker.ts', import.meta.url), { type: 'module' });
}

/** Any graph in the element shape of the graph library (node ids, edge ends). */
export interface GraphElements {
  nodes: ReadonlyArray<{ data: { id: string } }>;
  edges: ReadonlyArray<{ data: { source: string; target: string } }>;
}

export interface GraphMetricsAnswer {
  communities: GraphCommunity[];
  metrics: CentralityMetrics;
}

/**
 * Communities and centralities of `graph`, computed on a worker of its own
 * that ends with the answer (the worker keeps nothing between requests).
 * Rejects with the worker's error text.
 */
export function runGraphMetrics(
  graph: GraphElements,
  start: () => Worker = createGraphMetricsWorker,
): Promise<GraphMetricsAnswer> {
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = start();
    } catch (e) {
      reject(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    let communities: GraphCommunity[] | null = null;
    const finish = (error: Error | null, answer?: GraphMetricsAnswer) => {
      worker.terminate();
      if (error) reject(error);
      else resolve(answer!);
    };
    worker.onmessage = (event: MessageEvent<GraphMetricsResponse>) => {
      const r = event.data;
      if ('error' in r) finish(new Error(r.error));
      else if (r.type === 'communities') communities = r.communities;
      else finish(null, { communities: communities ?? [], metrics: r.metrics });
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      finish(new Error(event.message || 'Graph metrics worker failed'));
    };
    // Only the element data crosses; the graph view's own objects stay here.
    worker.postMessage({ type: 'both', graphData: { nodes: graph.nodes, edges: graph.edges } });
  });
}

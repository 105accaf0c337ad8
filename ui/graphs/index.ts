// The graph subsystem's public file: graph metrics and their worker client.
export * from './graphMetrics';
export * from './graphMetricsClient';

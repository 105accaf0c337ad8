// The graph subsystem's public file: graph metrics and their worker client.
export * from '../base/graphMetrics';
export * from '../base/graphMetricsClient';
// The drawing pieces other subsystems' graph views build on.
export { useCytoscape, addInBatches, type CytoscapeHandle } from './useCytoscape';
export { layoutOnWorker, type RunningLayout } from './layoutOnWorker';
export { WORKER_LAYOUT_NODES } from './graphLimits';
export { exportGraphPng, exportDate } from './graphExport';

// The graph subsystem's public file: graph metrics and their worker client.
export * from '../base/graphMetrics';
export * from '../base/graphMetricsClient';
// The drawing pieces other subsystems' graph views build on.
export { useCytoscape, addInBatches, type CytoscapeHandle } from './useCytoscape';
export { layoutOnWorker, type LayoutRequest, type RunningLayout } from './layoutOnWorker';
export { drawsLean, layoutAnimatesFor, layoutOnWorkerFor, rendererFor, workerLayoutFor } from './graphLimits';
export { exportGraphPng, exportDate, graphPngBlob } from './graphExport';
// The one drawing surface of every link graph: Cytoscape's canvas for small graphs, WebGL above the limit.
export {
  chooseRenderer, rendererSetting, webglAvailable, RENDER_WEBGL_ELEMENTS, RENDERER_SETTING_KEY, WEBGL_FALLBACK_MESSAGE,
  type GraphRenderer, type GraphRendererEvents, type GraphPointer, type GraphTarget, type GraphMark, type RenderNode, type RenderEdge, type RendererKind,
} from './graphRenderer';
export { useGraphRenderer, type GraphRendererHandle } from './useGraphRenderer';
export { graphPictureSvg, drawGraphPicture, canvasBlob } from './graphPicture';
export type { Position } from './graphLayouts';
export { useWebglRenderer } from './useWebglRenderer';

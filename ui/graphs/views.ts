import type { ViewLoaders } from '../base/viewTypes';

// The link graphs; the graph library comes with the first one opened.
export const views: ViewLoaders = {
  graph: () => import('./CallNetworkGraphView').then((m) => m.CallNetworkGraphView),
  lacGraphAnalysis: () => import('./LacNetworkGraphView').then((m) => m.LacNetworkGraphView),
};

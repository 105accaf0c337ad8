import type { ViewLoaders } from '../base/viewTypes';
import { registerElementsAhead } from './cdrElementsAhead';

// The link graphs; the graph library comes with the first one opened.
export const views: ViewLoaders = {
  graph: () => import('./CallNetworkGraphView').then((m) => m.CallNetworkGraphView),
  lacGraphAnalysis: () => import('./LacNetworkGraphView').then((m) => m.LacNetworkGraphView),
};

/** Fetched once their ribbon button shows: the call network is the case's first picture, and its code is large. */
export const viewsAhead: readonly string[] = ['graph'];

// The call network's first elements are made once the CDR store has its graph data ahead.
registerElementsAhead();

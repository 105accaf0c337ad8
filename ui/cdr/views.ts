import type { ViewLoaders } from '../base/viewTypes';

// CDR views; the data workspace is its own chunk.
export const views: ViewLoaders = {
  data: () => import('./CdrDataView').then((m) => m.CdrDataView),
};

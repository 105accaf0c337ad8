import type { ViewLoaders } from '../base/viewTypes';

// CDR views; each loader is its own chunk.
export const views: ViewLoaders = {
  data: () => import('./CdrDataView').then((m) => m.CdrDataView),
  towerActivity: () => import('./TowerActivityView').then((m) => m.TowerActivityView),
};

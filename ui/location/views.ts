import type { ViewLoaders } from '../base/viewTypes';

// Views of the cell-site location subsystem; each loader is its own chunk.
export const views: ViewLoaders = {
  lacSameNumberABParty: () => import('./LacSameNumberView').then((m) => m.LacSameNumberView),
};

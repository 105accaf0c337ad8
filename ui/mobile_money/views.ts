import type { ViewLoaders } from '../base/viewTypes';

// The statement views of Nagad, bKash and Roket; each family loads with its first view.
export const views: ViewLoaders = {
  nagadNetworkVisualizer: () => import('./NagadNetworkVisualizer').then((m) => m.NagadNetworkVisualizer),
  bkashNetworkVisualizer: () => import('./BkashNetworkVisualizer').then((m) => m.BkashNetworkVisualizer),
};

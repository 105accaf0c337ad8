import type { ViewLoaders } from '../base/viewTypes';

// Views drawn by the frame's own folder.
export const views: ViewLoaders = {
  dashboard: () => import('./DashboardView').then((m) => m.DashboardView),
};

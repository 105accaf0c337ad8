import type { ViewLoaders } from '../base/viewTypes';

// Both watchlist ids draw one management screen (one loader, so it stays mounted).
const watchlist = () => import('./WatchlistManagement').then((m) => m.WatchlistManagement);

export const views: ViewLoaders = {
  watchlist,
  watchlistManagement: watchlist,
  entityProfiler: () => import('./EntityProfilerView').then((m) => m.EntityProfilerView),
  investigationFiles: () => import('./InvestigationFilesView').then((m) => m.InvestigationFilesView),
};

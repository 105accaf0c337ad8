import type { ViewLoaders } from '../base/viewTypes';

// CDR views; each loader is its own chunk.
export const views: ViewLoaders = {
  data: () => import('./CdrDataView').then((m) => m.CdrDataView),
  summary: () => import('./CdrSummaryView').then((m) => m.CdrSummaryView),
  interMatch: () => import('./InterCdrLinksView').then((m) => m.InterCdrLinksView),
  towerActivity: () => import('./TowerActivityView').then((m) => m.TowerActivityView),
  deviceAnalysis: () => import('./DeviceAnalysisView').then((m) => m.DeviceAnalysisView),
  conversationChains: () => import('./ConversationChainsView').then((m) => m.ConversationChainsView),
  locationTimeline: () => import('./LocationTimelineView').then((m) => m.LocationTimelineView),
  duplicateRemoval: () => import('./DuplicateRemovalView').then((m) => m.DuplicateRemovalView),
};

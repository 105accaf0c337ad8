import type { ViewLoaders } from '../base/viewTypes';

// Views of the cell-site location subsystem; each loader is its own chunk.
const workspace = () => import('./LacDataWorkspace').then((m) => m.LacDataWorkspace);

export const views: ViewLoaders = {
  lacAnalysis: workspace,
  lacDataView: workspace,
  lacSameTimeSameTower: () => import('./SameTimeSameTowerView').then((m) => m.SameTimeSameTowerView),
  lacFrequentPresence: () => import('./FrequentPresenceView').then((m) => m.FrequentPresenceView),
  lacMultiSimImei: () => import('./MultiSimImeiView').then((m) => m.MultiSimImeiView),
  lacImeiChangeDetect: () => import('./ImeiChangeView').then((m) => m.ImeiChangeView),
  lacCallSmsLink: () => import('./CallSmsLinkView').then((m) => m.CallSmsLinkView),
  lacCallStatistics: () => import('./CallStatisticsView').then((m) => m.CallStatisticsView),
  lacTimeBasedFilter: () => import('./TimeBasedFilterView').then((m) => m.TimeBasedFilterView),
  lacSuspiciousPattern: () => import('./SuspiciousPatternView').then((m) => m.SuspiciousPatternView),
  lacSameNumberABParty: () => import('./LacSameNumberView').then((m) => m.LacSameNumberView),
  lacTowerTravelPattern: () => import('./TowerTravelView').then((m) => m.TowerTravelView),
  cdrMovementMap: () => import('./CdrMovementMapView').then((m) => m.CdrMovementMapView),
  towerDatabase: () => import('./TowerDatabaseView').then((m) => m.TowerDatabaseView),
  btsLocationSearch: () => import('./BtsSearchView').then((m) => m.BtsSearchView),
};

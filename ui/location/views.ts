import type { ViewLoaders } from '../base/viewTypes';

// Views of the cell-site location subsystem; each loader is its own chunk.
const workspace = () => import('./LacDataWorkspace').then((m) => m.LacDataWorkspace);
const coLocation = () => import('./CoLocationViews');
const linkage = () => import('./DeviceLinkageViews');
const calls = () => import('./CallLinkViews');
const timeAndAi = () => import('./TimeAndPatternViews');

export const views: ViewLoaders = {
  lacAnalysis: workspace,
  lacDataView: workspace,
  lacSameTimeSameTower: () => coLocation().then((m) => m.SameTimeSameTowerView),
  lacFrequentPresence: () => coLocation().then((m) => m.FrequentPresenceView),
  lacMultiSimImei: () => linkage().then((m) => m.MultiSimImeiView),
  lacImeiChangeDetect: () => linkage().then((m) => m.ImeiChangeView),
  lacCallSmsLink: () => calls().then((m) => m.CallSmsLinkView),
  lacCallStatistics: () => calls().then((m) => m.CallStatisticsView),
  lacTimeBasedFilter: () => timeAndAi().then((m) => m.TimeBasedFilterView),
  lacSuspiciousPattern: () => timeAndAi().then((m) => m.SuspiciousPatternView),
  lacSameNumberABParty: () => import('./LacSameNumberView').then((m) => m.LacSameNumberView),
  lacTowerTravelPattern: () => import('./TowerTravelView').then((m) => m.TowerTravelView),
  cdrMovementMap: () => import('./CdrMovementMapView').then((m) => m.CdrMovementMapView),
  towerDatabase: () => import('./TowerDatabaseView').then((m) => m.TowerDatabaseView),
  btsLocationSearch: () => import('./BtsSearchView').then((m) => m.BtsSearchView),
};

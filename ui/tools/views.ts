import type { ViewLoaders } from '../base/viewTypes';

// Views of the CDR investigative tools; each loader is its own chunk.
export const views: ViewLoaders = {
  activityRanking: () => import('./ActivityRankingView').then((m) => m.ActivityRankingView),
  behavioralMatching: () => import('./BehavioralMatchingView').then((m) => m.BehavioralMatchingView),
  anomalyDetection: () => import('./AnomalyDetectionView').then((m) => m.AnomalyDetectionView),
  deviceSwaps: () => import('./DeviceSwapsView').then((m) => m.DeviceSwapsView),
  cdrSameNumberABParty: () => import('./cdrSameNumber').then((m) => m.CdrSameNumberView),
  locationContactAnalysis: () => import('./LocationContactView').then((m) => m.LocationContactView),
  advancedTimeline: () => import('./AdvancedTimelineView').then((m) => m.AdvancedTimelineView),
  suspectProfiling: () => import('./SuspectProfilingView').then((m) => m.SuspectProfilingView),
  dataQualityChecker: () => import('./DataQualityView').then((m) => m.DataQualityView),
  advancedQueryBuilder: () => import('./QueryBuilderView').then((m) => m.QueryBuilderView),
  batchExportManager: () => import('./BatchExportView').then((m) => m.BatchExportView),
  communicationPatternAnalyzer: () => import('./PatternAnalyzerView').then((m) => m.PatternAnalyzerView),
};

// The CDR subsystem's public file: its store and models for other folders (never its views).
export * from './CDRContext';
export * from './CdrGraphViewContext';
export * from './cdrRecord';
export * from './cdrFilters';
export * from './cdrImport';
export * from './cdrHeaders';
export * from './cdrShape';
export * from '../records/usageTypes';
export * from './towerEnrichment';
export * from './recordColumns';
export { cdrTexts, fieldText } from './textIds';
// The derived analytics' types and the export label, for the CDR tools.
export type {
  BehavioralFingerprint, DeviceAnalyticsEntry, Directionality, ImeiChangeEvent, LocationTimelineEntry, SimCardAnalyticsEntry, SimChangeEvent,
} from './cdrAnalytics';
export { exportFileLabel } from './exportFileLabel';
// The derived analyses for a view: at once for small lists, in slices with progress for large ones.
export { useCdrAnalysis } from './useCdrAnalysis';
// The graph data, for the link graphs.
export * from './cdrGraphData';
// Long loops in slices, for the tools that run over whole stores.
export { runInSlicesNow, runSliced, runToEnd, type SliceOptions, type Steps } from '../base/slicedWork';
export * from './cdrDescription';

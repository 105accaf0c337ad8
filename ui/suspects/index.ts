// The suspects subsystem's public file: watchlist and case-file stores, their types and phone-number matching (never its views).
export * from './WatchlistContext';
export * from './InvestigationFileContext';
export * from './watchlist';
export * from '../records/watchlistTypes';
export * from '../records/investigationFileTypes';
export * from '../records/phoneNumberMatching';
export * from './remoteService';
export { moveKeptCaseData, moveCountsText, type MoveCounts } from './caseDataMove';

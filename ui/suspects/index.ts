// The suspects subsystem's public file: watchlist and case-file stores, their types and phone-number matching (never its views).
export * from './WatchlistContext';
export * from './InvestigationFileContext';
export * from './watchlist';
export * from './watchlistTypes';
export * from './investigationFileTypes';
export * from './phoneNumberMatching';
export * from './remoteService';

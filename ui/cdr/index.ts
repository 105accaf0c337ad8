// The CDR subsystem's public file: its store and models for other folders (never its views).
export * from './CDRContext';
export * from './cdrRecord';
export * from './cdrFilters';
export * from './cdrImport';
export * from './cdrHeaders';
export * from './usageTypes';
export * from './towerEnrichment';

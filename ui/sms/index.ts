// The SMS subsystem's public file: its store, records and import (never its views).
export * from './SMSContext';
export * from './smsRecord';
export * from './smsFilters';
export * from './smsImport';
export * from './smsDescription';

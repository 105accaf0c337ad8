// The IPDR subsystem's public file: its store, records and import (never its views).
export * from './IPDRContext';
export * from './ipdrRecord';
export * from './ipdrFilters';
export * from './ipdrImport';
export * from './ipdrDescription';

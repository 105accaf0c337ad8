// The chat and VoIP subsystem's public file: the VoIP store, records and imports (never its views).
export * from './VoIPContext';
export * from './WhatsAppContext';
export * from './voipRecord';
export * from './voipFilters';
export * from './voipImport';
export * from './whatsAppRecords';
export * from './whatsAppImport';
export * from './voipDescription';

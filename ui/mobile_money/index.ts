// The mobile money subsystem's public file: the statement stores, records and parsers (never its views).
export * from './StatementContexts';
export * from './statementRecords';
export * from './statementFilters';
export * from './statementParsers';

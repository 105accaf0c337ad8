// The fraud subsystem's public file: mobile-money transaction checks (never its views).
export * from './mfsTransactions';

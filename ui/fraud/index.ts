// The fraud subsystem's public file: the transaction pool and the fraud engines over it (never its views).
export * from './mfsTransactions';
export * from './poolIndex';
export * from './hybridRisk';
export * from './moneyFlowTrace';
export * from './fraudDetectors';
export * from './crossOperator';
// The pool as a hook, for views outside this folder that count transfers (the dashboard).
export { useMfsPool, useMfsPoolOf, type MfsPoolState } from './useMfsPool';

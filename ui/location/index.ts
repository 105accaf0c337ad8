// The location subsystem's public file: the LAC/cell store, towers and the same-number analysis (never its views).
export * from './LACContext';
export * from './lacRecord';
export * from './lacFilter';
export * from './lacImport';
export * from './towerDatabase';
export * from './towerIndex';
export * from './towerListImport';
export * from './sameNumber';

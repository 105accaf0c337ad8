// The location subsystem's public file: the LAC/cell store, towers and the same-number analysis (never its views).
export * from './LACContext';
export * from './lacRecord';
export * from './lacFilter';
// A field of the store's lists read by place from the columns behind them, for walks over every record.
export { lacFieldOf, lacRowView } from './lacRows';
export * from './lacImport';
export * from './lacDescription';
export * from '../towers/towerDatabase';
export * from '../towers/towerIndex';
export * from '../towers/towerList';
export * from '../towers/towerLoadClient';
export * from '../towers/towerListImport';
export * from '../towers/TowerListContext';
export * from './sameNumber';
// Its scan of a large list on a worker over the list's party columns (the SMS use runs it too).
export { scanSameNumberColumnsOnWorker, type SameNumberWorkerOptions } from './sameNumberOnWorker';
// The configurable same-number view is shared: the CDR and SMS tools drive it
// with their own configuration.
export * from './SameNumberView';
export * from './sameNumberViewModel';
export * from './sameNumberConfig';

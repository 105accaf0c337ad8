// The mobile money subsystem's public file: the statement stores, records and parsers, and the
// account-graph pieces (layouts, compact amounts, the drawing area) other graph views reuse.
export * from './StatementContexts';
export * from './statementRecords';
export * from './statementFilters';
export * from './statementParsers';
// The account network pieces the money-flow trace draws with as well.
export * from './graphLayout';
export { AccountGraphCanvas, runAccountLayout, type AccountGraphCanvasProps, type AccountLayoutJob } from './AccountGraphCanvas';
export { useNetworkCanvas, type CanvasPoint, type NetworkCanvasHandlers, type NetworkTarget } from './useNetworkCanvas';
export type { AccountLook } from './accountGraphRender';
export type { AccountGraphHandle } from './accountGraphHandle';
// Amount forms shared with the fraud views.
export * from './amountForms';
// Column titles of the statement grids (the global search names a matched field by them).
export { bkashTitle, nagadTitle } from './statementGrid';
export * from './statementDescriptions';
// The search term a global-search match or a link set, shown where it narrows figures.
export { StatementSearchChips, type StatementSource } from './StatementSearchChips';

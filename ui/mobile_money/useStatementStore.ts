// The three statement stores' shared configuration of the file-store factory:
// the filter applies to the selected files, a tab shows its own file, and
// the store fills (and moves) the date bounds it set itself.
import { useMemo } from 'react';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { selectedFileRecords, useFileStore, type FileStore } from '../records/useFileStore';
import type { StatementDateRange, StatementFilterState } from './statementRecords';
import { applyDateRange, statementDateRange } from './statementFilters';

export interface StatementStoreConfig<R extends object> {
  initialFilter: () => StatementFilterState;
  timeOf: (r: R) => unknown;
  filter: (records: readonly R[], f: StatementFilterState) => R[];
}

export type StatementStore<R extends object> = FileStore<R, StatementFilterState, StatementDateRange>;

export function useStatementStore<R extends object>(config: StatementStoreConfig<R>): StatementStore<R> {
  const { initialFilter, timeOf, filter } = config;
  const storeConfig = useMemo(
    () => ({
      initialFilter,
      filterFiles: (files: readonly UploadedDataFile<R>[], f: StatementFilterState) => filter(selectedFileRecords(files, f.selectedFileIds), f),
      filterRecords: filter,
      dates: { range: (files: readonly UploadedDataFile<R>[]) => statementDateRange(files, timeOf), fill: applyDateRange },
    }),
    [initialFilter, timeOf, filter],
  );
  return useFileStore<R, StatementFilterState, StatementDateRange>(storeConfig);
}

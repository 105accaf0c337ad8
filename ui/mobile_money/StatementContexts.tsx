// The Nagad, bKash and Roket statement stores. All three are one file store
// (useStatementStore); each offers it under its operator's member names
// ("uploadedNagadFiles", "setBkashFilterState", ...), named here once.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { BkashRecord, NagadRecord, RoketRecord } from './statementRecords';
import { initialBkashFilterState, initialNagadFilterState, initialRoketFilterState } from './statementRecords';
import { bkashTimeText, filterBkashRecords, filterNagadRecords, filterRoketRecords, nagadTimeText, roketTimeText } from './statementFilters';
import { useStatementStore, type StatementStore, type StatementStoreConfig } from './useStatementStore';

/** The store's members under the operator's names. */
type OperatorNames<P extends string> = {
  files: `uploaded${P}Files`;
  addFile: `add${P}File`;
  removeFile: `remove${P}File`;
  removeAllFiles: `removeAll${P}Files`;
  updateFileSourceName: `update${P}FileSourceName`;
  allRecords: `all${P}Records`;
  globallyFilteredRecords: `globallyFiltered${P}Records`;
  filteredRecords: `filtered${P}Records`;
  dateRange: `${Uncapitalize<P>}DateRange`;
  filterState: `${Uncapitalize<P>}FilterState`;
  setFilterState: `set${P}FilterState`;
  getUniqueValues: `getUnique${P}Values`;
};

/** The members every operator offers under the store's own names. */
const COMMON = ['isLoading', 'setIsLoading', 'error', 'setError', 'activeFileTabId', 'setActiveFileTabId'] as const;

export type StatementContextValue<P extends string, R extends object> = Pick<StatementStore<R>, (typeof COMMON)[number]> & {
  [K in keyof OperatorNames<P> as OperatorNames<P>[K]]: StatementStore<R>[K];
};

export type NagadContextValue = StatementContextValue<'Nagad', NagadRecord>;
export type BkashContextValue = StatementContextValue<'Bkash', BkashRecord>;
/** The Roket views read no globally filtered list. */
export type RoketContextValue = Omit<StatementContextValue<'Roket', RoketRecord>, 'globallyFilteredRoketRecords'>;

function namesOf<P extends string>(operator: P): OperatorNames<P> {
  const lower = (operator.charAt(0).toLowerCase() + operator.slice(1)) as Uncapitalize<P>;
  return {
    files: `uploaded${operator}Files`, addFile: `add${operator}File`, removeFile: `remove${operator}File`,
    removeAllFiles: `removeAll${operator}Files`, updateFileSourceName: `update${operator}FileSourceName`,
    allRecords: `all${operator}Records`, globallyFilteredRecords: `globallyFiltered${operator}Records`,
    filteredRecords: `filtered${operator}Records`, dateRange: `${lower}DateRange`, filterState: `${lower}FilterState`,
    setFilterState: `set${operator}FilterState`, getUniqueValues: `getUnique${operator}Values`,
  };
}

/** One operator's store: its provider and the hook its views read it with. */
function operatorStore<P extends string, R extends object>(operator: P, config: StatementStoreConfig<R>) {
  type Value = StatementContextValue<P, R>;
  const names = namesOf(operator);
  const Context = createContext<Value | null>(null);

  function useOperatorContext(): Value {
    const v = useContext(Context);
    if (!v) throw new Error(`use${operator}Context must be used within a ${operator}Provider`);
    return v;
  }

  function OperatorProvider({ children }: { children: ReactNode }) {
    const s = useStatementStore<R>(config);
    const value = useMemo(() => {
      const out: Record<string, unknown> = {};
      for (const key of COMMON) out[key] = s[key];
      for (const key of Object.keys(names) as (keyof OperatorNames<P>)[]) out[names[key]] = s[key];
      return out as Value;
    }, [s]);
    return <Context.Provider value={value}>{children}</Context.Provider>;
  }
  OperatorProvider.displayName = `${operator}Provider`;

  return { Provider: OperatorProvider, useOperatorContext };
}

const nagad = operatorStore('Nagad', { initialFilter: initialNagadFilterState, timeOf: nagadTimeText, filter: filterNagadRecords });
const bkash = operatorStore('Bkash', { initialFilter: initialBkashFilterState, timeOf: bkashTimeText, filter: filterBkashRecords });
const roket = operatorStore('Roket', { initialFilter: initialRoketFilterState, timeOf: roketTimeText, filter: filterRoketRecords });

export const NagadProvider = nagad.Provider;
export const BkashProvider = bkash.Provider;
export const RoketProvider = roket.Provider;
export const useNagadContext: () => NagadContextValue = nagad.useOperatorContext;
export const useBkashContext: () => BkashContextValue = bkash.useOperatorContext;
export const useRoketContext: () => RoketContextValue = roket.useOperatorContext;

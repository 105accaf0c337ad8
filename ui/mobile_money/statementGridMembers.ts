// What the grid and the timeline of one operator hand the record grid alike:
// the record fields, cell and sort rules, the first order and the marked
// cells; and the headings and export names the grids build from the files.
import type { AnyFile, GridMember } from './StatementRecordsGrid';
import {
  BKASH_AMOUNT_FIELDS, BKASH_NUMERIC_FIELDS, BKASH_TIME_FIELDS, bkashField, exportBaseName, NAGAD_AMOUNT_FIELDS,
  NAGAD_NUMERIC_FIELDS, NAGAD_TIME_FIELDS, nagadField,
} from './statementGrid';

type RecordRules = Pick<GridMember,
  'field' | 'cellRules' | 'sortRules' | 'initialSort' | 'descFirst' | 'badgeField' | 'amountColourField' | 'amountClass' | 'directionOf'>;

export const NAGAD_RECORDS: RecordRules = {
  field: nagadField,
  cellRules: { timeFields: NAGAD_TIME_FIELDS, amountFields: NAGAD_AMOUNT_FIELDS },
  sortRules: { timeFields: NAGAD_TIME_FIELDS, numericFields: NAGAD_NUMERIC_FIELDS },
  initialSort: { field: 'TXN_DATE_TIME', dir: 'desc' },
  badgeField: 'TXN_TYPE_DR_CR',
  amountColourField: 'TXN_AMT',
  amountClass: (d) => (d === 'CREDIT' ? 'mm-credit' : d === 'DEBIT' ? 'mm-debit' : undefined),
  directionOf: (r) => (r as { TXN_TYPE_DR_CR?: string }).TXN_TYPE_DR_CR,
};

export const BKASH_RECORDS: RecordRules = {
  field: bkashField,
  cellRules: { timeFields: BKASH_TIME_FIELDS, amountFields: BKASH_AMOUNT_FIELDS },
  sortRules: { timeFields: BKASH_TIME_FIELDS, numericFields: BKASH_NUMERIC_FIELDS },
  initialSort: { field: 'transactionDate', dir: 'desc' },
  descFirst: (f) => BKASH_NUMERIC_FIELDS.has(f) || BKASH_TIME_FIELDS.has(f),
  badgeField: 'transactionDirection',
  amountColourField: 'transactedAmount',
  amountClass: (d, n) => (n > 0 && d === 'CREDIT' ? 'mm-credit' : n > 0 && d === 'DEBIT' ? 'mm-debit' : undefined),
  directionOf: (r) => (r as { transactionDirection?: string }).transactionDirection,
};

/** With no tab active and none or several files selected, the rows' file is shown too. */
export const needsSource = (activeId: string | null, selected: number) => !activeId && selected !== 1;

/** The heading's tail: the active tab's source, or how many files the rows come from. */
export const across = (active: AnyFile | undefined, selected: number) =>
  active ? ` for ${active.sourceName}` : selected > 1 ? ` (Across ${selected} files)` : '';

/** The export name of a grid: the active tab's source, else the fallback. */
export const fileExport = (fallback: string) => (active: AnyFile | undefined) => (active ? exportBaseName(active.sourceName) : fallback) + '.csv';

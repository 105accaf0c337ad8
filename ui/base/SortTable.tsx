// The table a record list is drawn as: one row of column heads (the sortable
// ones through SortHeader), then one row per record with the cell each column
// gives. Each folder passes its own class names, test id and texts, as with
// the rest of the view kit; the markup lives here once.
import { Fragment, type HTMLAttributes, type ReactNode } from 'react';
import { SortHeader } from './viewKit';

export interface TableColumn<T, K extends string = string> {
  label: ReactNode;
  /** The key the column sorts by; none: its head does not sort. */
  sortKey?: K;
  /** The column's React key when neither the sort key nor a text label can serve. */
  id?: string;
  cell: (row: T, index: number) => ReactNode;
  /** The class of the column's cells. */
  cellClass?: string;
  /** The tooltip of a cell, from its row and what the cell shows. */
  title?: (row: T, content: ReactNode) => string | undefined;
}

export interface SortTableProps<T, K extends string> {
  columns: ReadonlyArray<TableColumn<T, K>>;
  /** The rows to draw (already sorted and paged by the view). */
  rows: readonly T[];
  rowKey: (row: T, i: number) => string;
  rowClass?: (row: T) => string | undefined;
  /** The sorted column and direction; with `onSort`, a column with a sort key sorts on click. */
  sort?: { key: K | string | null | undefined; dir: 'asc' | 'desc' };
  onSort?: (key: K) => void;
  /** The folder's class for the table. */
  className: string;
  testId?: string;
  /** `data-table` of the table (the folder's tests find it by it). */
  dataTable?: string;
  /** The scrolling box around the table; none: the table stands alone. */
  wrapClass?: string;
  /** The class of the sortable heads. */
  sortClass?: string;
  /** `aria-sort` of the sortable heads not sorted now. */
  unsortedAria?: 'none';
  /** The sortable heads carry `data-column` with their sort key. */
  dataColumn?: boolean;
  /** The heads' texts are buttons that sort. */
  headButtons?: boolean;
  /** A row's own attributes (a click, a title). */
  rowProps?: (row: T, i: number) => HTMLAttributes<HTMLTableRowElement>;
  /** A row drawn under a record (its opened detail), or nothing. */
  detail?: (row: T, i: number) => ReactNode;
}

const columnKey = <T, K extends string>(c: TableColumn<T, K>, i: number): string =>
  c.id ?? c.sortKey ?? (typeof c.label === 'string' ? c.label : String(i));

export function SortTable<T, K extends string = string>({
  columns, rows, rowKey, rowClass, sort, onSort, className, testId, dataTable, wrapClass, sortClass, unsortedAria, dataColumn, headButtons = false, rowProps, detail,
}: SortTableProps<T, K>) {
  // Two columns may sort by one key (a total and its average): the first one shows the arrow.
  const arrowAt = sort ? columns.findIndex((c) => c.sortKey !== undefined && c.sortKey === sort.key) : -1;
  const table = (
    <table className={className} data-testid={testId} data-table={dataTable}>
      <thead>
        <tr>
          {columns.map((c, i) => (c.sortKey !== undefined && sort && onSort ? (
            <SortHeader key={columnKey(c, i)} className={sortClass} label={c.label} k={c.sortKey} sort={i === arrowAt ? sort : { key: null, dir: sort.dir }} onSort={onSort}
              unsortedAria={unsortedAria} dataColumn={dataColumn} button={headButtons} />
          ) : (
            <th key={columnKey(c, i)}>{c.label}</th>
          )))}
        </tr>
      </thead>
      <tbody>
        {rows.map((r, n) => (
          <Fragment key={rowKey(r, n)}>
            <tr className={rowClass?.(r)} {...rowProps?.(r, n)}>
              {columns.map((c, i) => {
                const content = c.cell(r, n);
                return <td key={columnKey(c, i)} className={c.cellClass} title={c.title?.(r, content)}>{content}</td>;
              })}
            </tr>
            {detail?.(r, n)}
          </Fragment>
        ))}
      </tbody>
    </table>
  );
  return wrapClass ? <div className={wrapClass}>{table}</div> : table;
}

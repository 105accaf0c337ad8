// The table a record list is drawn as: one row of column heads (the sortable
// ones through SortHeader), then one row per record with the cell each column
// gives. Each folder passes its own class names, test id and texts, as with
// the rest of the view kit; the markup lives here once.
import type { ReactNode } from 'react';
import { SortHeader } from './viewKit';

export interface TableColumn<T, K extends string = string> {
  label: ReactNode;
  /** The key the column sorts by; none: its head does not sort. */
  sortKey?: K;
  /** The column's React key when neither the sort key nor a text label can serve. */
  id?: string;
  cell: (row: T) => ReactNode;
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
  /** The scrolling box around the table; none: the table stands alone. */
  wrapClass?: string;
  /** The class of the sortable heads. */
  sortClass?: string;
  /** `aria-sort` of the sortable heads not sorted now. */
  unsortedAria?: 'none';
  /** The heads' texts are buttons that sort. */
  headButtons?: boolean;
}

const columnKey = <T, K extends string>(c: TableColumn<T, K>, i: number): string =>
  c.id ?? c.sortKey ?? (typeof c.label === 'string' ? c.label : String(i));

export function SortTable<T, K extends string = string>({
  columns, rows, rowKey, rowClass, sort, onSort, className, testId, wrapClass, sortClass, unsortedAria, headButtons = false,
}: SortTableProps<T, K>) {
  const table = (
    <table className={className} data-testid={testId}>
      <thead>
        <tr>
          {columns.map((c, i) => (c.sortKey !== undefined && sort && onSort ? (
            <SortHeader key={columnKey(c, i)} className={sortClass} label={c.label} k={c.sortKey} sort={sort} onSort={onSort}
              unsortedAria={unsortedAria} button={headButtons} />
          ) : (
            <th key={columnKey(c, i)}>{c.label}</th>
          )))}
        </tr>
      </thead>
      <tbody>
        {rows.map((r, n) => (
          <tr key={rowKey(r, n)} className={rowClass?.(r)}>
            {columns.map((c, i) => {
              const content = c.cell(r);
              return <td key={columnKey(c, i)} className={c.cellClass} title={c.title?.(r, content)}>{content}</td>;
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
  return wrapClass ? <div className={wrapClass}>{table}</div> : table;
}

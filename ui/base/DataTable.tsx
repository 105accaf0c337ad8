// The table every analysis view draws its rows in: column heads that sort on
// click (through SortHeader), one row per item, and an optional detail row
// under an item. Each folder passes its own class names (its CSS lays the
// table out); the markup and the sorting heads live here once.
import { Fragment, type HTMLAttributes, type ReactNode, type TdHTMLAttributes } from 'react';
import { SortHeader } from './viewKit';

export interface DataColumn<T, K extends string = string> {
  /** The column's React key; its label when that is text. */
  id?: string;
  label: ReactNode;
  /** Clicking the head sorts by this key; without one the head is plain. */
  sortKey?: K;
  cell: (row: T, index: number) => ReactNode;
  /** Attributes of the column's cells (a class, a title). */
  cellProps?: (row: T) => TdHTMLAttributes<HTMLTableCellElement>;
}

export interface DataTableClasses {
  wrap: string;
  table: string;
  /** The class of a sortable head. */
  sortable: string;
}

export interface DataTableProps<T, K extends string> {
  classes: DataTableClasses;
  columns: ReadonlyArray<DataColumn<T, K>>;
  /** The rows drawn now (one page of them where the view pages). */
  rows: readonly T[];
  rowKey: (row: T, index: number) => string;
  sort?: { key: K | string | null | undefined; dir: 'asc' | 'desc' };
  onSort?: (key: K) => void;
  testId?: string;
  rowProps?: (row: T, index: number) => HTMLAttributes<HTMLTableRowElement>;
  /** A row drawn under an item (its opened detail), or nothing. */
  detail?: (row: T, index: number) => ReactNode;
}

const columnKey = (c: DataColumn<unknown, string>, i: number) => c.id ?? (typeof c.label === 'string' ? c.label : String(i));

export function DataTable<T, K extends string>({ classes, columns, rows, rowKey, sort, onSort, testId, rowProps, detail }: DataTableProps<T, K>) {
  // Two columns may sort by one key (a total and its average): the first one shows the arrow.
  const arrowAt = sort ? columns.findIndex((c) => c.sortKey !== undefined && c.sortKey === sort.key) : -1;
  const noSort = { key: null, dir: 'asc' as const };
  return (
    <div className={classes.wrap}>
      <table className={classes.table} data-testid={testId}>
        <thead>
          <tr>
            {columns.map((c, i) => {
              const key = columnKey(c as DataColumn<unknown, string>, i);
              if (c.sortKey === undefined || !onSort) return <th key={key}>{c.label}</th>;
              return (
                <SortHeader key={key} className={classes.sortable} label={c.label} k={c.sortKey} sort={i === arrowAt && sort ? sort : noSort} onSort={onSort} />
              );
            })}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, r) => {
            const cells = (
              <tr {...rowProps?.(row, r)}>
                {columns.map((c, i) => <td key={columnKey(c as DataColumn<unknown, string>, i)} {...c.cellProps?.(row)}>{c.cell(row, r)}</td>)}
              </tr>
            );
            const more = detail?.(row, r);
            return <Fragment key={rowKey(row, r)}>{cells}{more}</Fragment>;
          })}
        </tbody>
      </table>
    </div>
  );
}

/** A card with a heading, the actions beside it (exports) and its body. */
export function SectionCard({ className, headClass, title, actions, testId, children }: {
  className: string;
  /** The class of the row that holds the heading and the actions. */
  headClass: string;
  title: ReactNode;
  /** Given (even as false while there is nothing to export), the heading stands in the head row. */
  actions?: ReactNode;
  testId?: string;
  children?: ReactNode;
}) {
  return (
    <section className={className} data-testid={testId}>
      {actions === undefined ? <h3>{title}</h3> : <div className={headClass}><h3>{title}</h3>{actions}</div>}
      {children}
    </section>
  );
}

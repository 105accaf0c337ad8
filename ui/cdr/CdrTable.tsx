// The table of the CDR analysis views: column heads (sortable when the view
// sorts), one page of rows, optionally a chosen row, and the pager under it;
// drawn through the view kit's SortTable in the CDR look.
import { useMemo, useState, type Key, type ReactNode } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import { Pager } from './CdrViewKit';
import { nextSortState, pageSlice, pagesOf, sortRows, type SortState, type SortValue } from './tableSort';

export interface CdrColumn<T, K extends string = string> {
  key: K;
  label: string;
  /** Numbers and identifiers stand in the monospace face. */
  mono?: boolean;
  /** The cell; `index` counts over all rows, not the page. */
  cell: (row: T, index: number) => ReactNode;
}

export interface CdrTableProps<T, K extends string> {
  columns: ReadonlyArray<CdrColumn<T, K>>;
  /** All rows; the table shows the page asked for. */
  rows: readonly T[];
  rowKey: (row: T, index: number) => Key;
  /** `data-table` of the table (tests find it by it). */
  name?: string;
  /** Sortable heads: the sort now and what a click on a head does. */
  sort?: SortState<K>;
  onSort?: (key: K) => void;
  /** Rows that choose: a click on the chosen row clears the choice. */
  chosen?: { key: string | null; onChoose: (key: string | null) => void };
  pageSize: number;
  /** Page asked for; a page past the end shows the last one. */
  page: number;
  onPage: (page: number) => void;
  /** The pager's text; "Page n of m" by default. */
  pagerText?: (page: number, pages: number) => string;
  /** The pager stands under a single page too. */
  pagerAlways?: boolean;
}

export function CdrTable<T, K extends string>(props: CdrTableProps<T, K>) {
  const { columns, rows, rowKey, name, sort, onSort, chosen, pageSize, page, onPage, pagerText, pagerAlways = false } = props;
  const pages = pagesOf(rows.length, pageSize);
  const current = Math.min(page, pages);
  const first = (current - 1) * pageSize;
  const keyOf = (row: T, i: number) => String(rowKey(row, first + i));
  const drawn = pageSlice(rows, current, pageSize);
  const keys = new Map(drawn.map((row, i) => [row, keyOf(row, i)]));
  const tableColumns: Array<TableColumn<T, K>> = columns.map((c) => ({
    label: c.label,
    sortKey: sort && onSort ? c.key : undefined,
    id: c.key,
    cell: (row, i) => c.cell(row, first + i),
    cellClass: c.mono ? 'cdrv-mono' : undefined,
  }));
  return (
    <>
      <SortTable<T, K>
        className="cdrv-table"
        dataTable={name}
        columns={tableColumns}
        rows={drawn}
        rowKey={keyOf}
        sort={sort}
        onSort={onSort}
        sortClass="cdrv-sortable"
        unsortedAria="none"
        dataColumn
        rowProps={
          chosen &&
          ((row) => {
            const key = keys.get(row)!;
            return { className: 'cdrv-clickable', 'aria-selected': key === chosen.key, onClick: () => chosen.onChoose(key === chosen.key ? null : key) };
          })
        }
      />
      {(pagerAlways || pages > 1) && <Pager page={current} pages={pages} onPage={onPage} text={pagerText?.(current, pages)} />}
    </>
  );
}

/** What the table takes of its state. */
export type ChoosingTableState<K extends string> = Required<Pick<CdrTableProps<unknown, K>, 'sort' | 'onSort' | 'page' | 'onPage' | 'chosen'>>;

/**
 * The state of a table whose rows choose: the sorted rows, the sort, the page
 * and the chosen row. A new sort goes back to the first page and clears the choice.
 */
export function useChoosingTable<T, K extends string>(rows: readonly T[] | null | undefined, firstSort: SortState<K>, valueOf: (row: T, key: K) => SortValue) {
  const [sort, setSort] = useState(firstSort);
  const [page, setPage] = useState(1);
  const [chosen, setChosen] = useState<string | null>(null);
  const sorted = useMemo(() => sortRows(rows ?? [], sort, valueOf), [rows, sort, valueOf]);
  const onSort = (k: K) => {
    setSort((s) => nextSortState(s, k));
    setPage(1);
    setChosen(null);
  };
  const props: ChoosingTableState<K> = { sort, onSort, page, onPage: setPage, chosen: { key: chosen, onChoose: setChosen } };
  return { sorted, chosen, props };
}

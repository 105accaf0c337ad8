// The pieces every analysis view is built from: the pager, sortable column
// heads, stat tiles and the loading / error / empty states. Each folder keeps
// its own class names (its CSS places and colours them) and its own texts; the
// markup and the behaviour live here once.
import type { ReactNode } from 'react';
import { AlertPanel } from './AlertPanel';
import { LoadingSpinner } from './LoadingSpinner';

export interface PagerProps {
  page: number;
  pages: number;
  onPage: (page: number) => void;
  /** The folder's class for the row (its CSS lays it out). */
  className: string;
  /** What stands between Previous and Next; "Page <page> of <pages>" by default. */
  label?: ReactNode;
  /** The label stands before the buttons instead of between them. */
  labelFirst?: boolean;
  /** Shown before everything else (a "Showing ..." line, a page-size choice). */
  lead?: ReactNode;
  /** The text of the back button. */
  previousText?: string;
  /** First and Last buttons around Previous and Next. */
  ends?: boolean;
  /** The folder's class for the buttons ("btn btn-small" by default). */
  buttonClass?: string;
}

/** A row of page buttons; a button that would leave the range is disabled. */
export function Pager({ page, pages, onPage, className, label, labelFirst = false, lead, previousText = 'Previous', ends = false, buttonClass = 'btn btn-small' }: PagerProps) {
  const text = label ?? <span>Page {page} of {pages}</span>;
  const button = (caption: string, to: number, disabled: boolean) => (
    <button type="button" className={buttonClass} disabled={disabled} onClick={() => onPage(to)}>{caption}</button>
  );
  return (
    <div className={className}>
      {lead}
      {labelFirst && text}
      {ends && button('First', 1, page <= 1)}
      {button(previousText, page - 1, page <= 1)}
      {!labelFirst && text}
      {button('Next', page + 1, page >= pages)}
      {ends && button('Last', pages, page >= pages)}
    </div>
  );
}

export interface SortHeaderProps<K extends string> {
  label: ReactNode;
  k: K;
  /** The column sorted now and its direction. */
  sort: { key: K | string | null | undefined; dir: 'asc' | 'desc' };
  onSort: (k: K) => void;
  className?: string;
  /** `aria-sort` of the columns not sorted now ('none', or left out). */
  unsortedAria?: 'none';
  /** Sets `data-column` to the key (tests and exports find the column by it). */
  dataColumn?: boolean;
  /** The head's text is a button that sorts (reachable by keyboard) instead of the whole cell. */
  button?: boolean;
}

/** A column head that sorts on click and shows ▲ or ▼ while it is the sorted one. */
export function SortHeader<K extends string>({ label, k, sort, onSort, className, unsortedAria, dataColumn = false, button = false }: SortHeaderProps<K>) {
  const active = sort.key === k;
  const aria = active ? (sort.dir === 'asc' ? 'ascending' : 'descending') : unsortedAria;
  const text = (
    <>
      {label}
      {active ? (sort.dir === 'asc' ? ' ▲' : ' ▼') : ''}
    </>
  );
  return (
    <th className={className} aria-sort={aria} data-column={dataColumn ? k : undefined} onClick={button ? undefined : () => onSort(k)}>
      {button ? <button type="button" onClick={() => onSort(k)}>{text}</button> : text}
    </th>
  );
}

export interface StatTilesClasses {
  /** The row around the tiles; none: the tiles stand on their own. */
  row?: string;
  tile: string;
  label: string;
  value: string;
  /** The element of label and value ('div' by default). */
  part?: 'div' | 'span';
  /** The value above the label instead of below it. */
  valueFirst?: boolean;
}

export interface StatTileProps {
  label: string;
  value: ReactNode;
  hint?: string;
  /** Attributes the folder's tests find the tile by. */
  data?: Record<`data-${string}`, string>;
}

/** One card with a figure and its label. */
export function StatTile({ label, value, hint, data, classes }: StatTileProps & { classes: StatTilesClasses }) {
  const Part = classes.part ?? 'div';
  const labelPart = <Part className={classes.label}>{label}</Part>;
  const valuePart = <Part className={classes.value}>{value}</Part>;
  return (
    <div className={classes.tile} title={hint} {...data}>
      {classes.valueFirst ? valuePart : labelPart}
      {classes.valueFirst ? labelPart : valuePart}
    </div>
  );
}

/** A row of stat tiles, one per [label, value]. */
export function StatTiles({ items, classes, dataOf }: {
  items: ReadonlyArray<readonly [string, ReactNode]>;
  classes: StatTilesClasses;
  dataOf?: (label: string) => Record<`data-${string}`, string>;
}) {
  return (
    <div className={classes.row}>
      {items.map(([label, value]) => <StatTile key={label} label={label} value={value} data={dataOf?.(label)} classes={classes} />)}
    </div>
  );
}

/**
 * The state a view shows instead of its body: the spinner while loading, the
 * error, or the view's own empty notice; null when the body can be drawn.
 */
export function viewState(opts: { isLoading: boolean; loadingText: string; error?: string | null; empty: ReactNode | null }): ReactNode {
  if (opts.isLoading) return <LoadingSpinner message={opts.loadingText} />;
  if (opts.error) return <AlertPanel type="error" title="Error" message={opts.error} />;
  return opts.empty;
}

/** A notice card: the text and an optional hint; an error notice is announced. */
export function NoticeCard({ className, text, hint, hintClass, error = false }: {
  className: string;
  text: ReactNode;
  hint?: ReactNode;
  hintClass?: string;
  error?: boolean;
}) {
  return (
    <div className={className} role={error ? 'alert' : undefined}>
      <p>{text}</p>
      {hint && <p className={hintClass}>{hint}</p>}
    </div>
  );
}

// Small pieces the CDR analysis views share: state notices, counters, the
// pager, sortable column heads and the rank marks of the first three rows.
import type { ReactNode } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { formatDateTime } from '../base/dateUtils';
import type { SortState } from './tableSort';
import './cdrViews.css';

export const UPLOAD_SUGGESTION = 'Upload CDR files from the File Management sidebar';

export const dateOrNA = (d: Date | null | undefined) => (d ? formatDateTime(d) : 'N/A');

/** Loading, error and no-file states every CDR analysis view starts with; null when none applies. */
export function cdrViewState(opts: {
  isLoading: boolean;
  loadingText: string;
  error: string | null;
  hasFiles: boolean;
  noFilesText: string;
  noFilesSuggestions?: string[];
}): ReactNode {
  if (opts.isLoading) return <LoadingSpinner message={opts.loadingText} />;
  if (opts.error) return <AlertPanel type="error" title="Error" message={opts.error} />;
  if (!opts.hasFiles) {
    return (
      <AlertPanel type="upload" title="No Files Uploaded" message={opts.noFilesText} suggestions={opts.noFilesSuggestions ?? [UPLOAD_SUGGESTION]} />
    );
  }
  return null;
}

export function StatCards({ items }: { items: Array<[string, ReactNode]> }) {
  return (
    <div className="cdrv-stats">
      {items.map(([label, value]) => (
        <div key={label} className="cdrv-stat card">
          <div className="cdrv-stat-value">{value}</div>
          <div className="cdrv-stat-label">{label}</div>
        </div>
      ))}
    </div>
  );
}

export function Pager({ page, pages, onPage, text }: { page: number; pages: number; onPage: (p: number) => void; text?: string }) {
  return (
    <div className="cdrv-pager">
      <span>{text ?? `Page ${page} of ${pages}`}</span>
      <button type="button" className="btn btn-small" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        Previous
      </button>
      <button type="button" className="btn btn-small" disabled={page >= pages} onClick={() => onPage(page + 1)}>
        Next
      </button>
    </div>
  );
}

export function SortHead<K extends string>({ label, k, sort, onSort }: { label: string; k: K; sort: SortState<K>; onSort: (k: K) => void }) {
  const active = sort.key === k;
  return (
    <th
      className="cdrv-sortable"
      aria-sort={active ? (sort.dir === 'asc' ? 'ascending' : 'descending') : 'none'}
      data-column={k}
      onClick={() => onSort(k)}
    >
      {label}
      {active ? (sort.dir === 'asc' ? ' ▲' : ' ▼') : ''}
    </th>
  );
}

const MARKS = ['🥇', '🥈', '🥉'];
/** Gold, silver and bronze for the first three. */
export function RankMark({ index }: { index: number }) {
  return index < 3 ? (
    <span className="cdrv-rank" aria-label={['gold', 'silver', 'bronze'][index]}>
      {MARKS[index]}
    </span>
  ) : null;
}

export function ViewHeader({ title, subtitle, actions }: { title: string; subtitle?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="cdrv-header">
      <div>
        <h2>{title}</h2>
        {subtitle && <p className="cdrv-subtitle">{subtitle}</p>}
      </div>
      {actions && <div className="cdrv-actions">{actions}</div>}
    </div>
  );
}

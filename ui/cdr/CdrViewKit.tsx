// Small pieces the CDR analysis views share: state notices, counters, the
// pager, sortable column heads and the rank marks of the first three rows
// (the CDR look of the shared view kit in ui/base/viewKit.tsx).
import type { ReactNode } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import { Pager as KitPager, SortHeader, StatTiles, viewState } from '../base/viewKit';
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
  const empty = opts.hasFiles ? null : (
    <AlertPanel type="upload" title="No Files Uploaded" message={opts.noFilesText} suggestions={opts.noFilesSuggestions ?? [UPLOAD_SUGGESTION]} />
  );
  return viewState({ isLoading: opts.isLoading, loadingText: opts.loadingText, error: opts.error, empty });
}

const STAT_CLASSES = { row: 'cdrv-stats', tile: 'cdrv-stat card', value: 'cdrv-stat-value', label: 'cdrv-stat-label', valueFirst: true };

export function StatCards({ items }: { items: Array<[string, ReactNode]> }) {
  return <StatTiles items={items} classes={STAT_CLASSES} />;
}

export function Pager({ page, pages, onPage, text }: { page: number; pages: number; onPage: (p: number) => void; text?: string }) {
  return <KitPager className="cdrv-pager" page={page} pages={pages} onPage={onPage} labelFirst label={<span>{text ?? `Page ${page} of ${pages}`}</span>} />;
}

export function SortHead<K extends string>({ label, k, sort, onSort }: { label: string; k: K; sort: SortState<K>; onSort: (k: K) => void }) {
  return <SortHeader className="cdrv-sortable" label={label} k={k} sort={sort} onSort={onSort} unsortedAria="none" dataColumn />;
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

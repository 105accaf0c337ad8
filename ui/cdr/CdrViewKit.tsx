// Small pieces the CDR analysis views share: state notices, counters, the
// pager, the rank marks of the first three rows, the view header and the
// panel under a header (the CDR look of the shared view kit in
// ui/base/viewKit.tsx). The table is CdrTable.tsx, the frame of an analysis
// view CdrAnalysisFrame.tsx.
import type { CSSProperties, ReactNode } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import { Pager as KitPager, StatTiles, viewState } from '../base/viewKit';
import { ViewHeading } from '../base/ViewHeading';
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

const MARKS = ['🥇', '🥈', '🥉'];
/** Gold, silver and bronze for the first three. */
export function RankMark({ index }: { index: number }) {
  return index < 3 ? (
    <span className="cdrv-rank" aria-label={['gold', 'silver', 'bronze'][index]}>
      {MARKS[index]}
    </span>
  ) : null;
}

const HEADER_CLASSES = { row: 'cdrv-header', subtitle: 'cdrv-subtitle', actions: 'cdrv-actions' };

export function ViewHeader({ title, subtitle, actions }: { title: string; subtitle?: ReactNode; actions?: ReactNode }) {
  return <ViewHeading classes={HEADER_CLASSES} title={title} subtitle={subtitle} actions={actions} />;
}

export interface CdrPanelProps {
  /** The element of the panel ('section' by default). */
  as?: 'section' | 'div';
  className?: string;
  /** Attributes the tests find the panel by. */
  data?: Record<`data-${string}`, string>;
  style?: CSSProperties;
  title: string;
  subtitle?: ReactNode;
  /** A small button in the header (an export of what the panel shows). */
  action?: { text: string; onClick: () => void };
  /** When set, this text stands instead of the body (the panel has nothing to show). */
  empty?: string | null;
  children?: ReactNode;
}

/** A part of a view under its own header, or its note when it has nothing to show. */
export function CdrPanel({ as: Part = 'section', className, data, style, title, subtitle, action, empty, children }: CdrPanelProps) {
  return (
    <Part className={className} style={style} {...data}>
      <ViewHeader
        title={title}
        subtitle={subtitle}
        actions={action && <button type="button" className="btn btn-small" onClick={action.onClick}>{action.text}</button>}
      />
      {empty ? <p className="cdrv-muted">{empty}</p> : children}
    </Part>
  );
}

/** The search box and the "Export Summary" button of a list view's header. */
export function SearchAndExport({ placeholder, search, onSearch, clearable = false, onExport }: {
  placeholder: string;
  search: string;
  onSearch: (text: string) => void;
  /** A ✕ beside a filled box empties it. */
  clearable?: boolean;
  onExport: () => void;
}) {
  return (
    <>
      <div className="cdrv-search">
        <input type="search" placeholder={placeholder} value={search} onChange={(e) => onSearch(e.target.value)} />
        {clearable && search && (
          <button type="button" className="btn btn-small" aria-label="Clear search" onClick={() => onSearch('')}>
            ✕
          </button>
        )}
      </div>
      <button type="button" className="btn btn-small btn-primary" onClick={onExport}>
        Export Summary
      </button>
    </>
  );
}

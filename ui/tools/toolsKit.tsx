// Pieces the tool views share: stat tiles, result cards, tables and their
// pager, notices, a progress line and the AI summary panel (the tools' look
// of the ui/base view kit).
import { useState, type ReactNode } from 'react';
import { SectionCard } from '../base/SectionCard';
import { SortTable, type SortTableProps, type TableColumn } from '../base/SortTable';
import { Pager as KitPager, StatTile as KitStatTile } from '../base/viewKit';

const STAT_CLASSES = { tile: 'card tools-stat', label: 'tools-stat-label', value: 'tools-stat-value' };

export function StatTile({ label, value, hint }: { label: string; value: ReactNode; hint?: string }) {
  return <KitStatTile label={label} value={value} hint={hint} classes={STAT_CLASSES} />;
}

/** A progress bar with its label; `counts` adds "<current> / <total>". */
export function ProgressLine({ label, fraction, counts }: { label: string; fraction: number; counts?: { current: number; total: number } }) {
  const pct = Math.round(Math.min(1, Math.max(0, fraction)) * 100);
  return (
    <div className="card tools-progress" role="status" data-testid="tools-progress">
      <div className="tools-section-head small">
        <span>{label}</span>
        {counts && <span>{counts.current} / {counts.total}</span>}
      </div>
      <div className="tools-bar"><span style={{ width: `${pct}%`, background: '#3b82f6' }} /></div>
      <div className="small muted">{pct}% Complete</div>
    </div>
  );
}

/** The AI summary box: busy text, the friendly error, or the summary in double quotes (always as text). */
export function AiSummaryPanel({ busy, error, summary }: { busy: boolean; error: string; summary: string }) {
  return (
    <section className="card tools-ai" data-testid="ai-summary">
      <h3>AI-Powered Intelligence Summary</h3>
      {busy ? <p className="muted">Generating intelligent insights...</p>
        : error ? <p className="tools-warning" role="alert">{error}</p>
          : summary ? <p className="tools-ai-text">"{summary}"</p> : null}
    </section>
  );
}

export function Pager({ page, pages, onPage }: { page: number; pages: number; onPage: (p: number) => void }) {
  return <KitPager className="tools-pager" page={page} pages={pages} onPage={onPage} />;
}

/** Paging of a list `size` rows a page; the page stays in range when the list shrinks. */
export function usePaged<T>(rows: readonly T[], size: number) {
  const [page, setPage] = useState(1);
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(page, pages);
  return { current, pages, setPage, from: (current - 1) * size, slice: rows.slice((current - 1) * size, current * size) };
}

/** A row of stat tiles, one per [label, value]. */
export function StatTiles({ items, testId }: { items: ReadonlyArray<readonly [string, ReactNode]>; testId?: string }) {
  return <div className="tools-cards" data-testid={testId}>{items.map(([label, value]) => <StatTile key={label} label={label} value={value} />)}</div>;
}

/** A result card: the heading, its actions beside it and the body. */
export function ToolsSection({ title, actions, testId, children }: { title: ReactNode; actions?: ReactNode; testId?: string; children?: ReactNode }) {
  return <SectionCard className="card tools-section" headClass="tools-section-head" title={title} actions={actions} testId={testId}>{children}</SectionCard>;
}

export type ToolsColumn<T, K extends string = string> = TableColumn<T, K>;

export function ToolsTable<T, K extends string>(props: Omit<SortTableProps<T, K>, 'className' | 'wrapClass' | 'sortClass'>) {
  return <SortTable className="tools-table" wrapClass="tools-table-wrap" sortClass="tools-sortable" {...props} />;
}

/** What a view shows where it has nothing to list yet: a title and a line under it. */
export function ToolsNotice({ title, text, className = 'card tools-empty', children }: { title: string; text: ReactNode; className?: string; children?: ReactNode }) {
  return <div className={className}><strong>{title}</strong><p className="muted">{text}</p>{children}</div>;
}

// Small pieces the tool views share: a stat tile, a progress line, the AI
// summary panel and a pager (the tools' look of ui/base/viewKit.tsx).
import type { ReactNode } from 'react';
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

import type { ReactNode } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { StatementSearchChips } from '../mobile_money';
import type { MfsPoolState } from './useMfsPool';

/** What a fraud view shows while no statement transactions are loaded. */
export function MfsEmptyState({ title = 'MFS ডেটা আপলোড করুন (bKash, Nagad বা Roket)', line }: { title?: string; line: string }) {
  return (
    <div className="fraud-view" data-testid="fraud-empty">
      {/* A search that narrowed the statements to nothing shows here too, with its clear button. */}
      <StatementSearchChips />
      <AlertPanel type="upload" title={title} message={line} />
    </div>
  );
}

/** What a fraud view shows while a large pool is being built. */
export function PoolProgress({ progress }: { progress: number }) {
  return <div className="fraud-view"><p className="muted fraud-progress" role="status">Preparing transactions... {Math.round(progress * 100)}%</p></div>;
}

/**
 * What a view of the pool shows instead of its body: the progress while a
 * large pool is being built, the empty notice while it holds no transaction;
 * null when the body can be drawn.
 */
export function poolViewState({ pool, ready, progress, recordCount }: MfsPoolState, line: string): ReactNode | null {
  if (!ready && recordCount > 0) return <PoolProgress progress={progress} />;
  if (pool.length === 0) return <MfsEmptyState line={line} />;
  return null;
}

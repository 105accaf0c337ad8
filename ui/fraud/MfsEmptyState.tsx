import { AlertPanel } from '../base/AlertPanel';

/** What a fraud view shows while no statement transactions are loaded. */
export function MfsEmptyState({ title = 'MFS ডেটা আপলোড করুন (bKash, Nagad বা Roket)', line }: { title?: string; line: string }) {
  return (
    <div className="fraud-view" data-testid="fraud-empty">
      <AlertPanel type="upload" title={title} message={line} />
    </div>
  );
}

/** What a fraud view shows while a large pool is being built. */
export function PoolProgress({ progress }: { progress: number }) {
  return <div className="fraud-view"><p className="muted fraud-progress" role="status">Preparing transactions... {Math.round(progress * 100)}%</p></div>;
}

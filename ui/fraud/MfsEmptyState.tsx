import { AlertPanel } from '../base/AlertPanel';

/** What a fraud view shows while no statement transactions are loaded. */
export function MfsEmptyState({ title = 'MFS ডেটা আপলোড করুন (bKash, Nagad বা Roket)', line }: { title?: string; line: string }) {
  return (
    <div className="fraud-view" data-testid="fraud-empty">
      <AlertPanel type="upload" title={title} message={line} />
    </div>
  );
}

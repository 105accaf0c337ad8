// What the case store has not taken yet, in the view that made it: why the
// changes wait, the queue itself, a conflict with both versions side by
// side, and why this desk may not change the entries. Texts are rendered as
// text only.
import type { CaseSaveStatus, WaitingChange } from '../records/watchStores';

const KIND_LABEL: Record<WaitingChange['kind'], string> = {
  add: 'New',
  update: 'Changed',
  remove: 'Deleted',
  search: 'Search',
};

export interface SaveStatusPanelProps {
  status: CaseSaveStatus | undefined;
  /** The lines that show one version of an entry. */
  describe(item: unknown): string[];
  /** The entry's name in the queue. */
  label(change: WaitingChange): string;
  onResolve?(seq: number, keep: 'theirs' | 'mine'): void;
  onDiscard?(seq: number): void;
}

function Version({ title, lines }: { title: string; lines: string[] }) {
  return (
    <div className="save-conflict-version">
      <strong>{title}</strong>
      <ul>
        {lines.map((l, i) => (
          <li key={i}>{l}</li>
        ))}
      </ul>
    </div>
  );
}

export function SaveStatusPanel({ status, describe, label, onResolve, onDiscard }: SaveStatusPanelProps) {
  if (!status) return null;
  const { notice, readOnlyReason, pending } = status;
  if (!notice && !readOnlyReason && pending.length === 0) return null;
  const waiting = pending.filter((p) => !p.state || p.state.why === 'noAnswer');
  const held = pending.filter((p) => p.state && p.state.why !== 'noAnswer');
  return (
    <section className="save-status" aria-label="Changes not saved yet" data-testid="save-status">
      {notice && (
        <p className="save-status-notice" role="alert">
          {notice}
        </p>
      )}
      {readOnlyReason && (
        <p className="save-status-readonly" role="note">
          {readOnlyReason}
        </p>
      )}
      {waiting.length > 0 && (
        <div>
          <strong>Waiting to be saved ({waiting.length}):</strong>
          <ul data-testid="save-queue">
            {waiting.map((p) => (
              <li key={p.seq}>
                {KIND_LABEL[p.kind]}: {label(p)}
              </li>
            ))}
          </ul>
        </div>
      )}
      {held.map((p) =>
        p.state?.why === 'conflict' ? (
          <div key={p.seq} className="save-conflict" data-testid="save-conflict">
            <p role="alert">Not saved: {p.state.reason}</p>
            <div className="save-conflict-sides">
              <Version title="Your version (not saved)" lines={describe(p.item)} />
              <Version
                title="Saved version"
                lines={p.state.theirs ? describe((p.state.theirs as { item?: unknown }).item ?? p.state.theirs) : ['(deleted)']}
              />
            </div>
            {onResolve && (
              <div className="save-conflict-actions">
                <button type="button" className="btn" onClick={() => onResolve(p.seq, 'theirs')}>
                  Keep the saved version
                </button>
                <button type="button" className="btn btn-primary" onClick={() => onResolve(p.seq, 'mine')}>
                  Save mine over it
                </button>
              </div>
            )}
          </div>
        ) : (
          <div key={p.seq} className="save-refused">
            <p>
              {KIND_LABEL[p.kind]}: {label(p)} was refused ({p.state?.reason}).
            </p>
            {onDiscard && (
              <button type="button" className="btn" onClick={() => onDiscard(p.seq)}>
                Discard this change
              </button>
            )}
          </div>
        ),
      )}
    </section>
  );
}

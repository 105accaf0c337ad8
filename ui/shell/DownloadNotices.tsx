// Where each export went: "Saved gp_cdr_01711223344.xlsx in Downloads" with a button
// that shows the folder, or the name of a download that failed. Only inside
// the desktop host, which says where it saved each file.
import { useEffect, useRef, useState } from 'react';
import { FolderOpen, X } from 'lucide-react';
import { hostApi } from '../base/host/hostApi';
import { DOWNLOAD_OUTCOME_EVENT, downloadOutcomeText, showDownloadFolder, type DownloadOutcome } from '../base/downloadQueue';

const SAVED_SHOWN_MS = 12_000;
const MAX_NOTICES = 4;

interface Notice {
  id: number;
  outcome: DownloadOutcome;
}

export function DownloadNotices() {
  const [notices, setNotices] = useState<Notice[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const api = hostApi();
    if (typeof api?.event?.listen !== 'function') return;
    let stop: (() => void) | null = null;
    let gone = false;
    const pending = timers.current;
    void Promise.resolve(api.event.listen<DownloadOutcome>(DOWNLOAD_OUTCOME_EVENT, (e) => {
      const outcome = e.payload;
      if (!outcome || typeof outcome.name !== 'string') return;
      const id = nextId.current++;
      setNotices((list) => [...list, { id, outcome }].slice(-MAX_NOTICES));
      // A failure stays until it is closed; a saved file's line goes by itself.
      if (outcome.ok) {
        const t = setTimeout(() => {
          pending.delete(t);
          setNotices((list) => list.filter((n) => n.id !== id));
        }, SAVED_SHOWN_MS);
        pending.add(t);
      }
    })).then((unlisten) => {
      if (gone) unlisten();
      else stop = unlisten;
    }, () => undefined);
    return () => {
      gone = true;
      stop?.();
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);

  if (notices.length === 0) return null;
  return (
    <div className="download-notices" role="status" aria-live="polite">
      {notices.map(({ id, outcome }) => (
        <div key={id} className={outcome.ok ? 'download-notice' : 'download-notice download-notice-failed'}
          data-download-notice={outcome.ok ? 'saved' : 'failed'}>
          <span className="download-notice-text">{downloadOutcomeText(outcome)}</span>
          {outcome.ok && (
            <button type="button" className="download-notice-folder" onClick={showDownloadFolder}>
              <FolderOpen size={14} aria-hidden="true" /> Show folder
            </button>
          )}
          <button type="button" className="download-notice-close" aria-label="Close"
            onClick={() => setNotices((list) => list.filter((n) => n.id !== id))}>
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}

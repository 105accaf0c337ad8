// A frame dialog that runs one job (an export, a report): the action button
// is busy while it runs, a done job shows its success line and closes the
// dialog a second later, and a failed one is logged and the user told.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { FrameModal } from '../base/FrameModal';

export function useDialogJob(isOpen: boolean, onClose: () => void, failure: { log: string; alert: string }) {
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  useEffect(() => {
    if (isOpen) setDone(false);
  }, [isOpen]);

  /** Runs `job`; a job that answers false made nothing (it told the user why) and leaves the dialog open. */
  const run = async (job: () => Promise<boolean>) => {
    setBusy(true);
    try {
      const made = await job();
      if (!made || !alive.current) return;
      setDone(true);
      setTimeout(() => {
        if (alive.current) onClose();
      }, 1000);
    } catch (error) {
      console.error(failure.log, error);
      window.alert(failure.alert);
    } finally {
      if (alive.current) setBusy(false);
    }
  };
  return { busy, done, run };
}

export function JobDialog({ title, onClose, busy, action, busyAction, onRun, done, doneText, children }: {
  title: string;
  onClose: () => void;
  busy: boolean;
  /** The action button's caption, and its caption while the job runs. */
  action: string;
  busyAction: string;
  onRun: () => void;
  done: boolean;
  doneText: string;
  children: ReactNode;
}) {
  return (
    <FrameModal
      title={title}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>Cancel</button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={onRun}>
            {busy ? busyAction : action}
          </button>
        </>
      }
    >
      {children}
      {done && <p className="frame-success" role="status">{doneText}</p>}
    </FrameModal>
  );
}

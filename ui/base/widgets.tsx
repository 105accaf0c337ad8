// Small widgets shared by the views: flash line, confirm dialog, share switch,
// export menu, stat card.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { ChevronDown } from 'lucide-react';
import { FrameModal } from './FrameModal';
import './widgets.css';

/** The current UTC time as "YYYY-MM-DDTHH-MM-SS" for export file names. */
export function exportTimestamp(now = new Date()): string {
  return now.toISOString().slice(0, 19).replace(/[:.]/g, '-');
}

/** A success line that clears itself after 3,000 ms. */
export function useFlash(): [string | null, (m: string) => void] {
  const [message, setMessage] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  return [
    message,
    (m: string) => {
      if (timer.current) clearTimeout(timer.current);
      setMessage(m);
      timer.current = setTimeout(() => setMessage(null), 3000);
    },
  ];
}

export function FlashMessage({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <div className="suspects-flash" role="status">
      {message}
    </div>
  );
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  onConfirm,
  onCancel,
}: {
  title: string;
  message: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <FrameModal
      title={title}
      onClose={onCancel}
      footer={
        <>
          <button type="button" className="btn" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="btn btn-danger" onClick={onConfirm}>
            {confirmLabel}
          </button>
        </>
      }
    >
      <p>{message}</p>
    </FrameModal>
  );
}

/** The share switch of an own entry. */
export function ShareSwitch({ shared, onToggle, label }: { shared: boolean; onToggle: () => void; label?: ReactNode }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={shared}
      className={shared ? 'share-switch share-on' : 'share-switch'}
      title={shared ? 'Shared - click to turn off' : 'Not shared - click to share'}
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
    >
      <span className="share-knob" aria-hidden="true" />
      {label !== undefined && <span>{label}</span>}
    </button>
  );
}

/** A button opening a small list of export choices. */
export function ExportMenu({ items }: { items: { label: string; run: () => void }[] }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open]);
  return (
    <div className="suspects-menu" ref={ref}>
      <button type="button" className="btn" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        Export <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && (
        <div className="suspects-menu-list" role="menu">
          {items.map((it) => (
            <button
              key={it.label}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                it.run();
              }}
            >
              {it.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function StatCard({ label, value }: { label: string; value: number }) {
  return (
    <div className="card suspects-stat">
      <div className="suspects-stat-value">{value}</div>
      <div className="muted small">{label}</div>
    </div>
  );
}

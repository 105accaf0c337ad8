import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { TOAST_EVENT, type ToastEventDetail, type ToastType } from './dispatchToast';

export type { ToastType } from './dispatchToast';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  duration: number;
}

export interface ToastContextValue {
  toasts: Toast[];
  showToast: (message: string, type?: ToastType, duration?: number) => void;
  dismissToast: (id: string) => void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

export const NOTIFICATIONS_KEY = 'vantrel_notifications';

/** Notifications are on unless the setting says exactly "false"; unreadable counts as on. */
export function notificationsEnabled(): boolean {
  try {
    return localStorage.getItem(NOTIFICATIONS_KEY) !== 'false';
  } catch {
    return true;
  }
}

function newToastId(): string {
  return 'toast-' + Date.now() + '-' + Math.random().toString(36).slice(2, 11);
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const dismissToast = useCallback((id: string) => {
    const t = timers.current.get(id);
    if (t) clearTimeout(t);
    timers.current.delete(id);
    setToasts((list) => list.filter((x) => x.id !== id));
  }, []);

  const append = useCallback((message: string, type: ToastType, duration: number) => {
    const toast: Toast = { id: newToastId(), message, type, duration };
    setToasts((list) => [...list, toast]);
    if (duration > 0) timers.current.set(toast.id, setTimeout(() => dismissToast(toast.id), duration));
  }, [dismissToast]);

  const showToast = useCallback((message: string, type: ToastType = 'info', duration = 4000) => {
    if (type !== 'error' && !notificationsEnabled()) return;
    append(message, type, duration);
  }, [append]);

  // Window-event toasts are never muted by the notifications setting.
  useEffect(() => {
    const onEvent = (e: Event) => {
      const d = (e as CustomEvent<ToastEventDetail>).detail;
      if (!d || typeof d.message !== 'string') return;
      append(d.message, d.type ?? 'info', d.duration ?? 4000);
    };
    window.addEventListener(TOAST_EVENT, onEvent);
    return () => window.removeEventListener(TOAST_EVENT, onEvent);
  }, [append]);

  useEffect(() => {
    const map = timers.current;
    return () => {
      for (const t of map.values()) clearTimeout(t);
      map.clear();
    };
  }, []);

  const value = useMemo(() => ({ toasts, showToast, dismissToast }), [toasts, showToast, dismissToast]);
  return (
    <ToastContext.Provider value={value}>
      {children}
      <ToastList toasts={toasts} onDismiss={dismissToast} />
    </ToastContext.Provider>
  );
}

export function useToast(): ToastContextValue {
  const ctx = useContext(ToastContext);
  if (!ctx) throw new Error('useToast must be used within a ToastProvider');
  return ctx;
}

function ToastList({ toasts, onDismiss }: { toasts: Toast[]; onDismiss: (id: string) => void }) {
  return (
    <div className="toast-list" aria-live="polite">
      {toasts.map((t) => (
        <div key={t.id} role="alert" className={'toast toast-' + t.type}>
          <span className="toast-message">{t.message}</span>
          <button type="button" className="toast-close" aria-label="Dismiss" onClick={() => onDismiss(t.id)}>
            <X size={16} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}

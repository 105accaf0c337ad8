// Toasts from code outside the toast provider's reach (plain modules, the
// support widget): the provider listens for this window event.
export type ToastType = 'success' | 'error' | 'warning' | 'info';

export interface ToastEventDetail {
  message: string;
  type?: ToastType;
  duration?: number;
}

export const TOAST_EVENT = 'vantrelToast';

export function dispatchToast(message: string, type: ToastType = 'info', duration = 4000): void {
  window.dispatchEvent(new CustomEvent<ToastEventDetail>(TOAST_EVENT, { detail: { message, type, duration } }));
}

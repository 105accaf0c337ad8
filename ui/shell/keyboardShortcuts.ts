// The frame's keyboard shortcuts as data: a key event maps to one frame command.
export type FrameDialog = 'shortcuts' | 'search' | 'export' | 'report' | 'settings' | 'bookmarks';

export type FrameCommand =
  | { kind: 'openDialog'; dialog: FrameDialog }
  | { kind: 'quickAction'; action: string }
  | { kind: 'tabIndex'; index: number }
  | { kind: 'tabStep'; step: -1 | 1 }
  | { kind: 'closeDialog' };

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey?: boolean;
}

/**
 * Share's key, written once: the frame's key map, the keyboard help and the
 * quick-actions palette all take it from here.
 */
export const SHARE_KEY = 's';
export const SHARE_SHORTCUT = `Ctrl+${SHARE_KEY.toUpperCase()}`;

// Ctrl or Command for these; Ctrl only for the rest.
const WITH_META: Record<string, FrameCommand> = {
  k: { kind: 'openDialog', dialog: 'search' },
  '/': { kind: 'openDialog', dialog: 'shortcuts' },
  e: { kind: 'openDialog', dialog: 'export' },
  ',': { kind: 'openDialog', dialog: 'settings' },
};

const CTRL_ONLY: Record<string, FrameCommand> = {
  h: { kind: 'openDialog', dialog: 'shortcuts' },
  f: { kind: 'openDialog', dialog: 'search' },
  a: { kind: 'quickAction', action: 'analytics' },
  r: { kind: 'quickAction', action: 'report' },
  p: { kind: 'quickAction', action: 'print' },
  o: { kind: 'quickAction', action: 'upload' },
  [SHARE_KEY]: { kind: 'quickAction', action: 'share' },
};

/** The command of a key event, or null when the frame does not handle it. */
export function frameCommandFor(e: KeyLike): FrameCommand | null {
  const key = e.key;
  if (key === 'F1') return { kind: 'openDialog', dialog: 'shortcuts' };
  if (key === 'F5') return { kind: 'quickAction', action: 'refresh' };
  if (key === 'Escape') return { kind: 'closeDialog' };
  if (e.altKey && !e.ctrlKey && !e.metaKey) {
    if (key === 'ArrowLeft') return { kind: 'tabStep', step: -1 };
    if (key === 'ArrowRight') return { kind: 'tabStep', step: 1 };
    return null;
  }
  // Letters are compared as typed: with Shift they arrive upper case and do nothing.
  if (e.ctrlKey || e.metaKey) {
    const m = WITH_META[key];
    if (m) return m;
  }
  if (e.ctrlKey) {
    const c = CTRL_ONLY[key];
    if (c) return c;
    if (key.length === 1 && key >= '1' && key <= '9') return { kind: 'tabIndex', index: Number(key) - 1 };
  }
  return null;
}

/** Keys typed into text fields belong to the field. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as HTMLElement).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName;
  if (tag === 'TEXTAREA') return true;
  if (tag === 'INPUT') {
    const type = ((el as HTMLInputElement).type || 'text').toLowerCase();
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type);
  }
  return el.isContentEditable === true;
}

export const DIALOG_CLOSE_ORDER: readonly FrameDialog[] = ['shortcuts', 'search', 'export', 'report', 'settings', 'bookmarks'];

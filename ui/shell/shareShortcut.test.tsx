// @vitest-environment jsdom
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { frameCommandFor } from './keyboardShortcuts';
import { KeyboardShortcutsDialog } from './KeyboardShortcutsDialog';
import { actionForKey, QUICK_ACTIONS } from './quickActions';

/** "Ctrl+Shift+S" as the key event it names. */
function keyEventOf(shortcut: string) {
  const parts = shortcut.split('+');
  const key = parts.pop()!;
  return { key: key.length === 1 ? key.toLowerCase() : key, ctrlKey: parts.includes('Ctrl'), shiftKey: parts.includes('Shift'), altKey: parts.includes('Alt'), metaKey: false };
}

describe('the share shortcut', () => {
  it('is the same key in the keyboard help, the quick-actions palette and the frame, and that key shares', () => {
    render(<KeyboardShortcutsDialog isOpen onClose={() => {}} />);
    const helpKey = screen.getByText('Share Current View').closest('div')!.querySelector('kbd')!.textContent!;
    const paletteKey = QUICK_ACTIONS.find((a) => a.id === 'share')!.shortcut!;
    expect(paletteKey).toBe(helpKey);
    const event = keyEventOf(helpKey);
    expect(frameCommandFor(event)).toEqual({ kind: 'quickAction', action: 'share' });
    expect(actionForKey(event)?.id).toBe('share');
  });
});

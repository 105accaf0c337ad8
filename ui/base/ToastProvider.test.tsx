// @vitest-environment jsdom
import { act, cleanup, render, screen, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider, useToast, type ToastContextValue } from './ToastProvider';
import { dispatchToast } from './dispatchToast';
import { ThemeProvider, useTheme, type ThemeContextValue } from './ThemeProvider';

let api: ToastContextValue;
function Grab() {
  api = useToast();
  return null;
}

function mount() {
  render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );
}

const messages = () => screen.queryAllByRole('alert').map((e) => e.textContent);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('toasts', () => {
  it('with notifications off shows errors and window-event toasts only', () => {
    localStorage.setItem('vantrel_notifications', 'false');
    mount();
    act(() => {
      api.showToast('saved', 'success');
      api.showToast('note');
      api.showToast('broke', 'error');
      dispatchToast('from event', 'success');
    });
    expect(messages()).toEqual(['broke', 'from event']);
  });

  it('any other setting value counts as on', () => {
    localStorage.setItem('vantrel_notifications', 'no');
    mount();
    act(() => api.showToast('saved', 'success'));
    expect(messages()).toEqual(['saved']);
  });

  it('removes a toast after its duration; duration 0 stays until dismissed', () => {
    mount();
    act(() => {
      api.showToast('short', 'info', 1000);
      api.showToast('sticky', 'warning', 0);
    });
    act(() => vi.advanceTimersByTime(999));
    expect(messages()).toEqual(['short', 'sticky']);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual(['sticky']);
    act(() => vi.advanceTimersByTime(60_000));
    expect(messages()).toEqual(['sticky']);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(messages()).toEqual([]);
  });

  it('an event toast defaults to info and 4000 ms', () => {
    mount();
    act(() => {
      window.dispatchEvent(new CustomEvent('vantrelToast', { detail: { message: 'hello' } }));
    });
    expect(api.toasts.map((t) => [t.type, t.duration])).toEqual([['info', 4000]]);
    expect(api.toasts[0].id).toMatch(/^toast-\d+-[0-9a-z]+$/);
    expect(screen.getByRole('alert').className).toContain('toast-info');
  });

  it('useToast outside the provider fails with its message', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Grab />)).toThrow('useToast must be used within a ToastProvider');
  });
});

describe('theme', () => {
  let theme: ThemeContextValue;
  function GrabTheme() {
    theme = useTheme();
    return null;
  }

  it('an unknown stored value starts light and is overwritten', () => {
    localStorage.setItem('vantrel_theme', 'blue');
    render(<ThemeProvider><GrabTheme /></ThemeProvider>);
    expect(theme.theme).toBe('light');
    expect(localStorage.getItem('vantrel_theme')).toBe('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
  });

  it('toggles the dark class on root and body at once and stores it', () => {
    document.body.style.backgroundColor = 'red';
    localStorage.setItem('vantrel_theme', 'dark');
    render(<ThemeProvider><GrabTheme /></ThemeProvider>);
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(document.body.classList.contains('dark')).toBe(true);
    expect(document.body.style.backgroundColor).toBe('');
    act(() => theme.toggleTheme());
    expect(theme.theme).toBe('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(localStorage.getItem('vantrel_theme')).toBe('light');
  });

  it('useTheme outside the provider fails with its message', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<GrabTheme />)).toThrow('useTheme must be used within a ThemeProvider');
  });
});

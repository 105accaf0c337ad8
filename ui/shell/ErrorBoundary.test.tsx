// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

let fail = true;
function Flaky() {
  if (fail) throw new Error('grid exploded');
  return <p>grid ok</p>;
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ErrorBoundary', () => {
  it('shows the failure and draws the children again on Try Again', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fail = true;
    render(<ErrorBoundary><Flaky /></ErrorBoundary>);
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeTruthy();
    expect(screen.getByText('grid exploded')).toBeTruthy();
    expect(screen.getByText('If this problem persists, please contact support with the error details above.')).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    expect(screen.getByText('grid ok')).toBeTruthy();
  });

  it('uses the fallback when given, and a default text for failures without a message', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    function Bare(): never {
      throw new Error('');
    }
    const { unmount } = render(<ErrorBoundary fallback={<p>fallback</p>}><Bare /></ErrorBoundary>);
    expect(screen.getByText('fallback')).toBeTruthy();
    unmount();
    render(<ErrorBoundary><Bare /></ErrorBoundary>);
    expect(screen.getByText('Unknown error occurred')).toBeTruthy();
  });
});

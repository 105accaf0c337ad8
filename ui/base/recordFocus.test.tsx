// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { lazy, Suspense } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { requestRecordFocus, useRecordFocus } from './recordFocus';

function Grid() {
  return <p data-testid="focus">{useRecordFocus('CDR') ?? 'none'}</p>;
}

afterEach(cleanup);

describe('a record asked for in a grid', () => {
  it('reaches a grid whose first render was set aside while a part beside it loaded', async () => {
    let done!: () => void;
    const loading = new Promise<void>((resolve) => { done = resolve; });
    requestRecordFocus('CDR', 'r1');
    const Part = lazy(() => loading.then(() => ({ default: () => null })));
    render(<Suspense fallback={<p>Loading</p>}><Part /><Grid /></Suspense>);
    expect(screen.getByText('Loading')).toBeTruthy();
    await act(async () => { done(); await loading; });
    expect((await screen.findByTestId('focus')).textContent).toBe('r1');
  });

  it('is taken once: a grid opened later starts with none, and a request while open reaches it', () => {
    requestRecordFocus('CDR', 'r2');
    const first = render(<Grid />);
    expect(screen.getByTestId('focus').textContent).toBe('r2');
    first.unmount();
    render(<Grid />);
    expect(screen.getByTestId('focus').textContent).toBe('none');
    act(() => requestRecordFocus('CDR', 'r3'));
    expect(screen.getByTestId('focus').textContent).toBe('r3');
  });
});

// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Steps } from '../base/slicedWork';
import { useSlicedAnalysis } from './useSlicedAnalysis';

afterEach(cleanup);

function* count(list: readonly number[]): Steps<number> {
  yield 0.5;
  return list.length;
}

function Probe({ list, make, label }: { list: readonly number[]; make: () => Steps<number>; label: string }) {
  const { value } = useSlicedAnalysis('count', list, make);
  return <p>{value === null ? `${label} running` : `${label} ${value}`}</p>;
}

describe('sliced analyses of the views', () => {
  it('views open together share one run; once the last closes its result is released', async () => {
    const list = [1, 2, 3];
    const make = vi.fn(() => count(list));
    const first = render(<><Probe list={list} make={make} label="a" /><Probe list={list} make={make} label="b" /></>);
    await waitFor(() => expect(screen.getByText('b 3')).toBeTruthy());
    expect(screen.getByText('a 3')).toBeTruthy();
    expect(make).toHaveBeenCalledTimes(1);
    first.unmount();

    // The same list opened again is analysed again: nothing was kept for it.
    render(<Probe list={list} make={make} label="c" />);
    expect(screen.getByText('c running')).toBeTruthy();
    await waitFor(() => expect(screen.getByText('c 3')).toBeTruthy());
    expect(make).toHaveBeenCalledTimes(2);
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { RibbonToolbar } from './RibbonToolbar';
import { stripEnds } from './horizontalScroll';
import { ribbonGroupsFor } from './viewRegistry';

afterEach(cleanup);

describe('sideways strips', () => {
  it.each([
    ['fits', 0, 500, 500, { before: false, after: false }],
    ['a pixel of rounding', 0, 501, 500, { before: false, after: false }],
    ['at its start', 0, 1200, 500, { before: false, after: true }],
    ['in the middle', 300, 1200, 500, { before: true, after: true }],
    ['at its end', 700, 1200, 500, { before: true, after: false }],
    ['at its end but for a fraction', 699.5, 1200, 500, { before: true, after: false }],
  ])('tells which ends hide items: %s', (_case, scrollLeft, scrollWidth, clientWidth, ends) => {
    expect(stripEnds({ scrollLeft, scrollWidth, clientWidth })).toEqual(ends);
  });

  it('the ribbon wider than its window shows scroll buttons that page it', () => {
    render(<RibbonToolbar groups={ribbonGroupsFor('data')} mainTab="data" contentView="data" onAction={() => {}} />);
    expect(screen.queryByRole('button', { name: 'More views' })).toBeNull();
    const strip = screen.getByRole('toolbar', { name: 'Views' });
    // jsdom lays nothing out: give the strip the sizes a narrow window would.
    let left = 0;
    Object.defineProperties(strip, {
      scrollWidth: { configurable: true, get: () => 2000 },
      clientWidth: { configurable: true, get: () => 800 },
      scrollLeft: { configurable: true, get: () => left, set: (v: number) => { left = Math.max(0, Math.min(1200, v)); } },
      scrollBy: { configurable: true, value: (o: ScrollToOptions) => { strip.scrollLeft = left + (o.left ?? 0); } },
    });
    act(() => { strip.dispatchEvent(new Event('scroll')); });
    const more = screen.getByRole('button', { name: 'More views' }) as HTMLButtonElement;
    const earlier = screen.getByRole('button', { name: 'Earlier views' }) as HTMLButtonElement;
    expect([earlier.disabled, more.disabled]).toEqual([true, false]);
    fireEvent.click(more);
    act(() => { strip.dispatchEvent(new Event('scroll')); });
    expect(left).toBe(640);
    fireEvent.click(more);
    act(() => { strip.dispatchEvent(new Event('scroll')); });
    expect([earlier.disabled, more.disabled]).toEqual([false, true]);
  });

  it('items that mount after the tab changed bring the scroll buttons without any scroll or resize', async () => {
    render(<RibbonToolbar groups={ribbonGroupsFor('data')} mainTab="data" contentView="data" onAction={() => {}} />);
    const strip = screen.getByRole('toolbar', { name: 'Views' });
    let width = 800;
    Object.defineProperties(strip, {
      scrollWidth: { configurable: true, get: () => width },
      clientWidth: { configurable: true, get: () => 800 },
      scrollLeft: { configurable: true, get: () => 0 },
    });
    act(() => { strip.dispatchEvent(new Event('scroll')); });
    expect(screen.queryByRole('button', { name: 'More views' })).toBeNull();
    // A group rendered a moment later: the strip grows, and nothing else happens.
    width = 2000;
    act(() => { strip.appendChild(document.createElement('div')); });
    await waitFor(() => expect(screen.getByRole('button', { name: 'More views' })).toBeTruthy());
  });
});

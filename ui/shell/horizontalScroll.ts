import { useCallback, useEffect, useState } from 'react';

export interface StripEnds {
  /** Part of the strip lies hidden before the shown part. */
  before: boolean;
  /** Part of the strip lies hidden after the shown part. */
  after: boolean;
}

/** Which ends of a sideways-scrolling strip hide items (a pixel of rounding is no hidden item). */
export function stripEnds(el: Pick<HTMLElement, 'scrollLeft' | 'scrollWidth' | 'clientWidth'>): StripEnds {
  const max = el.scrollWidth - el.clientWidth;
  return { before: max > 1 && el.scrollLeft > 1, after: max > 1 && el.scrollLeft < max - 1 };
}


function onWheel(this: HTMLElement, e: WheelEvent) {
  if (e.ctrlKey || Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
  const max = this.scrollWidth - this.clientWidth;
  if (max <= 0) return;
  const step = e.deltaMode === 1 ? e.deltaY * 16 : e.deltaMode === 2 ? e.deltaY * this.clientWidth : e.deltaY;
  const next = Math.min(max, Math.max(0, this.scrollLeft + step));
  if (next === this.scrollLeft) return;
  e.preventDefault();
  this.scrollLeft = next;
}

/**
 * The tab bar and the ribbon scroll sideways only. A plain mouse wheel gives
 * vertical deltas, which would otherwise scroll the page behind them, so while
 * the strip overflows they scroll it sideways. The item matching
 * `activeSelector` is brought into view whenever `activeKey` changes
 * (keyboard navigation can select an item on the hidden part).
 * Returns the ref callback for the strip element.
 */
export function useHorizontalStrip(activeSelector: string, activeKey: string): (el: HTMLElement | null) => void {
  return useScrollStrip(activeSelector, activeKey).ref;
}

export interface ScrollStrip extends StripEnds {
  ref: (el: HTMLElement | null) => void;
  /** Scrolls most of a strip's width towards its start (-1) or end (1). */
  page: (direction: -1 | 1) => void;
}

/**
 * The strip of `useHorizontalStrip` with what its scroll buttons need: which
 * ends hide items, followed through scrolling, resizing and new contents
 * (`activeKey` changes when the items do), and a paging step.
 */
export function useScrollStrip(activeSelector: string, activeKey: string): ScrollStrip {
  const [el, setEl] = useState<HTMLElement | null>(null);
  const ref = useCallback((node: HTMLElement | null) => setEl(node), []);
  const [ends, setEnds] = useState<StripEnds>({ before: false, after: false });

  useEffect(() => {
    if (!el) return;
    // Not a React onWheel: React's wheel listeners are passive and cannot cancel.
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, [el]);

  useEffect(() => {
    const active = el?.querySelector<HTMLElement>(activeSelector);
    if (!el || !active) return;
    const box = el.getBoundingClientRect();
    const item = active.getBoundingClientRect();
    // Only sideways and only this strip: scrollIntoView would move the page too.
    if (item.left < box.left) el.scrollLeft -= box.left - item.left + 8;
    else if (item.right > box.right) el.scrollLeft += item.right - box.right + 8;
  }, [el, activeSelector, activeKey]);

  useEffect(() => {
    if (!el) return;
    const update = () => {
      const next = stripEnds(el);
      setEnds((e) => (e.before === next.before && e.after === next.after ? e : next));
    };
    update();
    el.addEventListener('scroll', update, { passive: true });
    // The strip's own width follows the window; its items' widths follow fonts and contents.
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    const observeItems = () => {
      if (!observer) return;
      observer.observe(el);
      for (const child of el.children) observer.observe(child);
    };
    observeItems();
    // Items that mount after the tab changed (a view's ribbon group rendered
    // a moment later) widen the strip without a scroll or resize of the strip
    // itself: follow its list of items too.
    const items = typeof MutationObserver === 'undefined' ? null : new MutationObserver(() => {
      observeItems();
      update();
    });
    items?.observe(el, { childList: true, subtree: true });
    return () => {
      el.removeEventListener('scroll', update);
      observer?.disconnect();
      items?.disconnect();
    };
  }, [el, activeKey]);

  const page = useCallback((direction: -1 | 1) => {
    if (!el) return;
    const step = Math.max(80, el.clientWidth * 0.8) * direction;
    if (typeof el.scrollBy === 'function') el.scrollBy({ left: step, behavior: 'smooth' });
    else el.scrollLeft += step;
  }, [el]);

  return { ref, page, ...ends };
}

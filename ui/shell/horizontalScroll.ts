import { useCallback, useEffect, useState } from 'react';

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
  const [el, setEl] = useState<HTMLElement | null>(null);
  const ref = useCallback((node: HTMLElement | null) => setEl(node), []);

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

  return ref;
}

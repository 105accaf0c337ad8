import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { ScrollStrip } from './horizontalScroll';

/**
 * One end's scroll button of a sideways strip (tab bar, ribbon). Both show
 * while anything is hidden, so the strip does not shift as it scrolls; the
 * one at an end that hides nothing is disabled.
 */
export function StripScrollButton({ strip, direction, what }: { strip: ScrollStrip; direction: -1 | 1; what: string }) {
  if (!strip.before && !strip.after) return null;
  const hides = direction < 0 ? strip.before : strip.after;
  const label = direction < 0 ? `Earlier ${what}` : `More ${what}`;
  return (
    <button
      type="button"
      className={direction < 0 ? 'strip-scroll strip-scroll-start' : 'strip-scroll strip-scroll-end'}
      aria-label={label}
      title={label}
      disabled={!hides}
      onClick={() => strip.page(direction)}
    >
      {direction < 0 ? <ChevronLeft size={18} aria-hidden="true" /> : <ChevronRight size={18} aria-hidden="true" />}
    </button>
  );
}

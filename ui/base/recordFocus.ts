// A record asked to be shown in its source's grid (a global-search match):
// the grid that shows the source takes the request when it mounts or when
// the request comes while it is open, pages to the record and marks it.
import { useEffect, useState } from 'react';

const EVENT = 'kestriumRecordFocus';
const pending = new Map<string, string>();

/** Asks the grid of `source` to show the record `id`. */
export function requestRecordFocus(source: string, id: string): void {
  pending.set(source, id);
  window.dispatchEvent(new CustomEvent(EVENT, { detail: source }));
}

/** The record id asked for in `source`'s grid, once: it is taken when read. */
export function useRecordFocus(source: string): string | null {
  // Read on the first render but taken only once the grid is on screen: a
  // first render that never shows (a view still loading its parts renders
  // again) must leave the request for the render that does.
  const [id, setId] = useState<string | null>(() => pending.get(source) ?? null);
  useEffect(() => {
    const waiting = take(source);
    if (waiting !== null) setId(waiting);
    const on = (e: Event) => {
      if ((e as CustomEvent<string>).detail === source) setId(take(source));
    };
    window.addEventListener(EVENT, on);
    return () => window.removeEventListener(EVENT, on);
  }, [source]);
  return id;
}

function take(source: string): string | null {
  const id = pending.get(source) ?? null;
  pending.delete(source);
  return id;
}

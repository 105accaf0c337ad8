// A status line that clears itself after a while; a newer text replaces the older.
import { useCallback, useEffect, useRef, useState } from 'react';

/** The current text and `show(text, ms)`: `ms` 0 keeps the text until the next one. */
export function useStatus() {
  const [status, setStatus] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const show = useCallback((text: string | null, ms = 3000) => {
    if (timer.current) clearTimeout(timer.current);
    setStatus(text);
    if (text !== null && ms > 0) timer.current = setTimeout(() => setStatus(null), ms);
  }, []);
  useEffect(() => () => { if (timer.current) clearTimeout(timer.current); }, []);
  return [status, show] as const;
}

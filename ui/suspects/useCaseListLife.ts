// A case list's life inside its provider: started on mount, read again on
// F5 (the frame's reload event), its timers ended on unmount.
import { useEffect } from 'react';
import { RELOAD_CASE_STORES_EVENT } from '../records/watchStores';
import type { CaseList } from './hostCaseList';

export function useCaseListLife<T>(store: CaseList<T>): void {
  useEffect(() => {
    void store.start();
    const reload = () => void store.sync();
    window.addEventListener(RELOAD_CASE_STORES_EVENT, reload);
    return () => {
      window.removeEventListener(RELOAD_CASE_STORES_EVENT, reload);
      store.stop();
    };
  }, [store]);
}

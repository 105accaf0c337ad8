import { useEffect, useRef } from 'react';
import { useCDRContext } from '../cdr';
import { freshCdrFilterState } from '../cdr';
import { useVoIPContext } from '../chat_voip';
import { initialVoipFilterState } from '../chat_voip';
import { useIPDRContext } from '../ipdr';
import { initialIpdrFilterState } from '../ipdr';
import { useLACContext } from '../location';
import { initialLacFilterState } from '../location';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import { initialBkashFilterState, initialNagadFilterState, initialRoketFilterState } from '../mobile_money';
import { useSMSContext } from '../sms';
import { initialSmsFilterState } from '../sms';

export const CLEAR_FILTERS_EVENT = 'vantrelClearFilters';

/**
 * Every store goes back to its initial filters (all files, no search, no
 * dates) on the clear-filters event, so "Filters cleared" is true. Draws nothing.
 */
export function ClearFiltersListener() {
  const setters = {
    cdr: useCDRContext().setFilterState,
    lac: useLACContext().setLACFilterState,
    sms: useSMSContext().setSMSFilterState,
    ipdr: useIPDRContext().setIPDRFilterState,
    nagad: useNagadContext().setNagadFilterState,
    bkash: useBkashContext().setBkashFilterState,
    roket: useRoketContext().setRoketFilterState,
    voip: useVoIPContext().setVoIPFilterState,
  };
  const latest = useRef(setters);
  latest.current = setters;

  useEffect(() => {
    const onClear = () => {
      const s = latest.current;
      s.cdr(freshCdrFilterState());
      s.lac({ ...initialLacFilterState, selectedFileIds: [] });
      s.sms(initialSmsFilterState());
      s.ipdr(initialIpdrFilterState());
      s.nagad(initialNagadFilterState());
      s.bkash(initialBkashFilterState());
      s.roket(initialRoketFilterState());
      s.voip(initialVoipFilterState());
    };
    window.addEventListener(CLEAR_FILTERS_EVENT, onClear);
    return () => window.removeEventListener(CLEAR_FILTERS_EVENT, onClear);
  }, []);
  return null;
}

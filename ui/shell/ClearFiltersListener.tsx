import { useEffect, useRef } from 'react';
import { useCDRContext } from '../cdr/CDRContext';
import { freshCdrFilterState } from '../cdr/cdrFilters';
import { useVoIPContext } from '../chat_voip/VoIPContext';
import { initialVoipFilterState } from '../chat_voip/voipRecord';
import { useIPDRContext } from '../ipdr/IPDRContext';
import { initialIpdrFilterState } from '../ipdr/ipdrRecord';
import { useLACContext } from '../location/LACContext';
import { initialLacFilterState } from '../location/lacRecord';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money/StatementContexts';
import { initialBkashFilterState, initialNagadFilterState, initialRoketFilterState } from '../mobile_money/statementRecords';
import { useSMSContext } from '../sms/SMSContext';
import { initialSmsFilterState } from '../sms/smsRecord';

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

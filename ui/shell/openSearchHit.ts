// Opens a global-search match in its source's grid: the record's file tab,
// the grid's search set to the query (so the grid lists the record among the
// source's matches), and the grid view in front.
import { useCallback } from 'react';
import { useCDRContext } from '../cdr';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useBkashContext, useNagadContext } from '../mobile_money';
import { useSMSContext } from '../sms';
import { requestRecordFocus } from '../base/recordFocus';
import { gridSearchText, type SearchHit, type SearchSourceLabel } from './globalSearch';

/** The grid view of each searched source. */
export const SEARCH_SOURCE_VIEWS: Record<SearchSourceLabel, string> = {
  CDR: 'data', SMS: 'smsDataView', IPDR: 'ipdrDataView', LAC: 'lacDataView', Nagad: 'nagadDataGrid', bKash: 'bkashDataGrid',
};

export function useOpenSearchHit(navigateToView?: (viewId: string) => void) {
  const cdr = useCDRContext();
  const sms = useSMSContext();
  const ipdr = useIPDRContext();
  const lac = useLACContext();
  const nagad = useNagadContext();
  const bkash = useBkashContext();
  return useCallback((hit: SearchHit, query: string) => {
    const fileId = (hit.record as { sourceFileId?: string }).sourceFileId ?? null;
    const search = <F extends { searchTerm: string }>(f: F): F => ({ ...f, searchTerm: gridSearchText(hit, query) });
    switch (hit.source) {
      case 'CDR': cdr.setActiveFileTabId(fileId); cdr.setFilterState(search); break;
      case 'SMS': sms.setActiveFileTabId(fileId); sms.setSMSFilterState(search); break;
      case 'IPDR': ipdr.setActiveFileTabId(fileId); ipdr.setIPDRFilterState(search); break;
      case 'LAC': lac.setActiveFileTabId(fileId); lac.setLACFilterState(search); break;
      case 'Nagad': nagad.setActiveFileTabId(fileId); nagad.setNagadFilterState(search); break;
      case 'bKash': bkash.setActiveFileTabId(fileId); bkash.setBkashFilterState(search); break;
    }
    const id = (hit.record as { id?: string }).id;
    if (id) requestRecordFocus(hit.source, id);
    navigateToView?.(SEARCH_SOURCE_VIEWS[hit.source]);
  }, [cdr, sms, ipdr, lac, nagad, bkash, navigateToView]);
}

// Every record list the profiler and the case report read, from the stores.
import { useMemo } from 'react';
import { useCDRContext } from '../cdr';
import { useSMSContext } from '../sms';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import { useLACContext } from '../location';
import { useIPDRContext } from '../ipdr';
import { useVoIPContext } from '../chat_voip';
import type { EntitySources } from './entityProfile';

export function useEntitySources(): EntitySources {
  const cdr = useCDRContext().allRecords;
  const sms = useSMSContext().allSMSRecords;
  const nagad = useNagadContext().allNagadRecords;
  const bkash = useBkashContext().allBkashRecords;
  const roket = useRoketContext().allRoketRecords;
  const lac = useLACContext().allLACRecords;
  const ipdr = useIPDRContext().allIPDRRecords;
  const voip = useVoIPContext().allVoIPRecords;
  return useMemo(() => ({ cdr, sms, nagad, bkash, roket, lac, ipdr, voip }), [cdr, sms, nagad, bkash, roket, lac, ipdr, voip]);
}

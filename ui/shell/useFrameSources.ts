// The records and files of every store, read through their hooks, for the
// frame's cross-source dialogs and the dashboard.
import { useMemo } from 'react';
import { useCDRContext } from '../cdr';
import { useVoIPContext } from '../chat_voip';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useBkashContext, useNagadContext, useRoketContext } from '../mobile_money';
import { useSMSContext } from '../sms';
import type { FrameSources } from './frameData';

export function useFrameSources(): FrameSources {
  const cdr = useCDRContext();
  const sms = useSMSContext();
  const ipdr = useIPDRContext();
  const lac = useLACContext();
  const nagad = useNagadContext();
  const bkash = useBkashContext();
  const roket = useRoketContext();
  const voip = useVoIPContext();
  return useMemo(
    () => ({
      cdr: { records: cdr.allRecords, files: cdr.uploadedFiles },
      sms: { records: sms.allSMSRecords, files: sms.uploadedSMSFiles },
      ipdr: { records: ipdr.allIPDRRecords, files: ipdr.uploadedIPDRFiles },
      lac: { records: lac.allLACRecords, files: lac.uploadedLACFiles },
      nagad: { records: nagad.allNagadRecords, files: nagad.uploadedNagadFiles },
      bkash: { records: bkash.allBkashRecords, files: bkash.uploadedBkashFiles },
      roket: { records: roket.allRoketRecords, files: roket.uploadedRoketFiles },
      voip: { records: voip.allVoIPRecords, files: voip.uploadedVoIPFiles },
    }),
    [
      cdr.allRecords, cdr.uploadedFiles, sms.allSMSRecords, sms.uploadedSMSFiles, ipdr.allIPDRRecords, ipdr.uploadedIPDRFiles,
      lac.allLACRecords, lac.uploadedLACFiles, nagad.allNagadRecords, nagad.uploadedNagadFiles, bkash.allBkashRecords,
      bkash.uploadedBkashFiles, roket.allRoketRecords, roket.uploadedRoketFiles, voip.allVoIPRecords, voip.uploadedVoIPFiles,
    ],
  );
}

// "Same Number A/B Party" over the CDRs: the shared same-number view driven
// by the CDR fields, place filter, wording and export names.
import { useCDRContext, type CdrRecord } from '../cdr';
import { placeSameNumberConfig, SameNumberView, sameNumberFields, type SameNumberScanner } from '../location';
import { scanSameNumbersOnWorker } from './columnScanClient';

export const CDR_SAME_NUMBER_FIELDS = sameNumberFields('APARTY', 'BPARTY', 'START_DTTIME', 'USAGE_TYPE', ['LACSTARTA', 'CISTARTA'] as const);

export const CDR_SAME_NUMBER_VIEW = placeSameNumberConfig<CdrRecord>({
  testId: 'cdr-same-number-view',
  fields: CDR_SAME_NUMBER_FIELDS,
  heading: 'Same Number A/B Party (CDR)',
  name: 'CDR',
  files: 'CDR files',
  uploadHint: 'Upload CDR files from the Data Grid',
  barColors: ['#2563eb', '#1d4ed8'],
  noRecords: { title: 'এই ফিল্টারে কোন রেকর্ড নেই।', message: 'অন্য ফিল্টার চেষ্টা করুন অথবা ডেটা চেক করুন।', byDate: true },
  report: 'CDR',
  reportFile: 'cdr',
  csvPrefix: 'cdr_',
});

/** A large scan runs on the tools' worker over the store list's columns (in slices here where no worker can start). */
const scanOnWorker: SameNumberScanner<CdrRecord> = (records, options, { signal, onProgress }) =>
  scanSameNumbersOnWorker(records, options, { signal, onProgress });

export function CdrSameNumberView() {
  const { uploadedFiles, globallyFilteredRecords, isLoading } = useCDRContext();
  return (
    <SameNumberView config={CDR_SAME_NUMBER_VIEW} records={globallyFilteredRecords} hasFiles={uploadedFiles.length > 0} isLoading={isLoading}
      scanOffThread={typeof Worker === 'undefined' ? undefined : scanOnWorker} />
  );
}

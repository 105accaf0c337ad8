// "Same Number A/B Party" over the LAC/cell dump: the shared same-number view
// with the LAC fields, place filter, wording and export names. A large list
// is scanned on the same-number worker over the list's party columns.
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import { LAC_EXPORT_WORDS } from './lacSameNumberView';
import { LAC_SAME_NUMBER_FIELDS } from './sameNumber';
import { placeSameNumberConfig } from './sameNumberConfig';
import { scanSameNumberColumnsOnWorker } from './sameNumberOnWorker';
import { SameNumberView } from './SameNumberView';

export const LAC_SAME_NUMBER_VIEW = placeSameNumberConfig<LacRecord>({
  testId: 'lac-same-number-view',
  fields: LAC_SAME_NUMBER_FIELDS,
  heading: 'Same Number A/B Party Detection',
  name: 'LAC',
  files: 'LAC/Cell data files',
  uploadHint: 'Upload LAC files from the Data Management section',
  barColors: ['#0891b2', '#0e7490'],
  noRecords: { title: 'এই LAC-Cell এ কোন রেকর্ড নেই।', message: 'অন্য LAC-Cell চেষ্টা করুন অথবা ডেটা চেক করুন।', byDate: false },
  ...LAC_EXPORT_WORDS,
});

export function LacSameNumberView() {
  const { uploadedLACFiles, globallyFilteredLACRecords, lacDateRange, isLoading } = useLACContext();
  return (
    <SameNumberView
      config={LAC_SAME_NUMBER_VIEW}
      records={globallyFilteredLACRecords}
      hasFiles={uploadedLACFiles.length > 0}
      isLoading={isLoading}
      dateRange={lacDateRange}
      scanOffThread={typeof Worker === 'undefined' ? undefined : scanSameNumberColumnsOnWorker}
    />
  );
}

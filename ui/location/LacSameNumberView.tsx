// "Same Number A/B Party" over the LAC/cell dump: the shared same-number view
// with the LAC fields, place filter, wording and export names.
import { formatDateTime } from '../base/dateUtils';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  LAC_CSV_TYPE_WORDING, PDF_HEADERS, pdfFileName, pdfTitle, RECORDS_CSV_HEADERS, recordsCsvName, recordsCsvRow, SUMMARY_CSV_HEADERS,
  SUMMARY_CSV_NAME,
} from './lacSameNumberView';
import { LAC_SAME_NUMBER_FIELDS } from './sameNumber';
import { naValue } from './sameNumberViewModel';
import { SameNumberView, type SameNumberViewConfig } from './SameNumberView';

const na = (v: unknown) => String(naValue(v));

export const LAC_SAME_NUMBER_VIEW: SameNumberViewConfig<LacRecord> = {
  testId: 'lac-same-number-view',
  fields: LAC_SAME_NUMBER_FIELDS,
  heading: 'Same Number A/B Party Detection',
  intro: (
    <>
      ঘটনাস্থলের LAC ও Cell ID দিয়ে ফিল্টার করুন। শুধুমাত্র সেই নম্বরগুলো দেখাবে যারা <strong>উক্ত একই LAC-Cell</strong>-এ থেকে
      A-Party ও B-Party উভয় ভূমিকায় ছিল — অর্থাৎ দুজন একই স্থানে থেকে একে অপরের সাথে যোগাযোগ করেছে।
    </>
  ),
  noData: {
    title: 'No LAC Data',
    message: 'Please upload LAC/Cell data files to detect same numbers in A-Party and B-Party columns.',
    suggestions: ['Upload LAC files from the Data Management section', 'Ensure files contain MSISDN and OTHER_PARTY_NUMBER columns'],
  },
  loadingMessage: 'Loading LAC data...',
  sideLabels: ['A-Party', 'B-Party'],
  activityHeading: 'Activity Breakdown',
  barColors: ['#0891b2', '#0e7490'],
  emptyState: ({ placeSet, scopeEmpty }) => {
    if (!scopeEmpty) {
      return {
        type: 'info',
        title: 'এই LAC-Cell এ কোন নম্বর A-Party ও B-Party উভয় ভূমিকায় নেই।',
        message: 'যে নম্বরগুলো দুইপাশেই (কলকারী ও প্রাপক) ছিল কেবল সেগুলোই এখানে দেখানো হবে।',
      };
    }
    return placeSet
      ? { type: 'search', title: 'এই LAC-Cell এ কোন রেকর্ড নেই।', message: 'অন্য LAC-Cell চেষ্টা করুন অথবা ডেটা চেক করুন।' }
      : {
        type: 'filter',
        title: 'LAC ও Cell ID লিখে ঘটনাস্থল ফিল্টার করুন।',
        message: 'ঘটনাস্থলের LAC ও Cell ID দিলে সেই স্থানে উপস্থিত ও একে অপরের সাথে যোগাযোগকারী নম্বরগুলো দেখাবে।',
      };
  },
  recordColumns: [
    { label: 'Timestamp', sortKey: 'DATE_TIME', sortAs: 'time', cell: (r) => (r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A') },
    { label: 'এই রেকর্ডে', role: true },
    { label: 'A-Party (MSISDN)', sortKey: 'MSISDN', cell: (r) => na(r.MSISDN) },
    { label: 'B-Party', sortKey: 'OTHER_PARTY_NUMBER', cell: (r) => na(r.OTHER_PARTY_NUMBER) },
    { label: 'Activity Type', sortKey: 'USAGE_TYPE', cell: (r) => na(r.USAGE_TYPE) },
    // Numbers are not reordered: the list keeps its order for that column.
    { label: 'Duration (s)', sortKey: 'CALL_DURATION', sortAs: 'fixed', cell: (r) => na(r.CALL_DURATION) },
    { label: 'LAC', sortKey: 'LAC', cell: (r) => na(r.LAC) },
    { label: 'Cell ID', sortKey: 'CELL_ID', cell: (r) => na(r.CELL_ID) },
    { label: 'IMEI', sortKey: 'IMEI', cell: (r) => na(r.IMEI) },
    { label: 'Source File', sortKey: 'fileName', cell: (r) => na(r.fileName) },
  ],
  pdfFileName,
  pdfTitle,
  pdfHeaders: PDF_HEADERS,
  summaryCsvName: SUMMARY_CSV_NAME,
  summaryCsvHeaders: SUMMARY_CSV_HEADERS,
  csvTypeWording: LAC_CSV_TYPE_WORDING,
  recordsCsvName,
  recordsCsvHeaders: RECORDS_CSV_HEADERS,
  recordsCsvRow,
};

export function LacSameNumberView() {
  const { uploadedLACFiles, globallyFilteredLACRecords, lacDateRange, isLoading } = useLACContext();
  return (
    <SameNumberView
      config={LAC_SAME_NUMBER_VIEW}
      records={globallyFilteredLACRecords}
      hasFiles={uploadedLACFiles.length > 0}
      isLoading={isLoading}
      dateRange={lacDateRange}
    />
  );
}

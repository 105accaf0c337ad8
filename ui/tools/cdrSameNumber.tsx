// "Same Number A/B Party" over the CDRs: the shared same-number view driven
// by the CDR fields, place filter, wording and export names.
import { formatDateTime } from '../base/dateUtils';
import { useCDRContext, type CdrRecord } from '../cdr';
import { naValue, SameNumberView, type SameNumberScanner, type SameNumberViewConfig } from '../location';
import { scanSameNumbersOnWorker } from './columnScanClient';

const na = (v: unknown) => String(naValue(v));

export const CDR_SAME_NUMBER_FIELDS = {
  aField: 'APARTY',
  bField: 'BPARTY',
  timeField: 'START_DTTIME',
  activityField: 'USAGE_TYPE',
  placeFields: ['LACSTARTA', 'CISTARTA'] as const,
};

export const CDR_SAME_NUMBER_VIEW: SameNumberViewConfig<CdrRecord> = {
  testId: 'cdr-same-number-view',
  fields: CDR_SAME_NUMBER_FIELDS,
  heading: 'Same Number A/B Party (CDR)',
  intro: (
    <>
      ঘটনাস্থলের LAC ও Cell ID দিয়ে ফিল্টার করুন। শুধুমাত্র সেই নম্বরগুলো দেখাবে যারা <strong>উক্ত একই LAC-Cell</strong>-এ থেকে
      A-Party ও B-Party উভয় ভূমিকায় ছিল — অর্থাৎ দুজন একই স্থানে থেকে একে অপরের সাথে যোগাযোগ করেছে।
    </>
  ),
  noData: {
    title: 'No CDR Data',
    message: 'Please upload CDR files to detect same numbers in A-Party and B-Party columns.',
    suggestions: ['Upload CDR files from the Data Grid', 'Ensure files contain APARTY and BPARTY columns'],
  },
  loadingMessage: 'Loading CDR data...',
  sideLabels: ['A-Party', 'B-Party'],
  activityHeading: 'Activity Breakdown',
  barColors: ['#2563eb', '#1d4ed8'],
  emptyState: ({ placeSet, dateSet, scopeEmpty }) => {
    if (!scopeEmpty) {
      return {
        type: 'info',
        title: 'এই LAC-Cell এ কোন নম্বর A-Party ও B-Party উভয় ভূমিকায় নেই।',
        message: 'যে নম্বরগুলো দুইপাশেই (কলকারী ও প্রাপক) ছিল কেবল সেগুলোই এখানে দেখানো হবে।',
      };
    }
    return placeSet || dateSet
      ? { type: 'search', title: 'এই ফিল্টারে কোন রেকর্ড নেই।', message: 'অন্য ফিল্টার চেষ্টা করুন অথবা ডেটা চেক করুন।' }
      : {
        type: 'filter',
        title: 'LAC ও Cell ID লিখে ঘটনাস্থল ফিল্টার করুন।',
        message: 'ঘটনাস্থলের LAC ও Cell ID দিলে সেই স্থানে উপস্থিত ও একে অপরের সাথে যোগাযোগকারী নম্বরগুলো দেখাবে।',
      };
  },
  recordColumns: [
    { label: 'Timestamp', sortKey: 'START_DTTIME', sortAs: 'time', cell: (r) => (r.START_DTTIME ? formatDateTime(r.START_DTTIME) : 'N/A') },
    { label: 'এই রেকর্ডে', role: true },
    { label: 'A-Party (MSISDN)', sortKey: 'APARTY', cell: (r) => na(r.APARTY) },
    { label: 'B-Party', sortKey: 'BPARTY', cell: (r) => na(r.BPARTY) },
    { label: 'Activity Type', sortKey: 'USAGE_TYPE', cell: (r) => na(r.USAGE_TYPE) },
    { label: 'Duration (s)', sortKey: 'CALL_DURATION', sortAs: 'fixed', cell: (r) => na(r.CALL_DURATION) },
    { label: 'LAC', sortKey: 'LACSTARTA', cell: (r) => na(r.LACSTARTA) },
    { label: 'Cell ID', sortKey: 'CISTARTA', cell: (r) => na(r.CISTARTA) },
    { label: 'IMEI', sortKey: 'IMEI', cell: (r) => na(r.IMEI) },
    { label: 'Source File', sortKey: 'fileName', cell: (r) => na(r.fileName) },
  ],
  pdfFileName: (lac, cell) => `cdr_investigation_report_${lac.trim() || 'all'}_${cell.trim() || 'all'}.pdf`,
  pdfTitle: (lac, cell, from, to) => `CDR তদন্ত রিপোর্ট | LAC:${lac.trim() || '-'} Cell:${cell.trim() || '-'} | ${from || '-'} - ${to || '-'}`,
  pdfHeaders: ['নম্বর', 'প্রকার', 'ফ্রিকোয়েন্সি', 'A-Party', 'B-Party', 'অ্যাক্টিভিটি', 'প্রথম দেখা', 'শেষ দেখা'],
  summaryCsvName: 'cdr_same_number_ab_party_detection.csv',
  summaryCsvHeaders: ['Number', 'Type', 'Record Count', 'A-Party Count', 'B-Party Count', 'Activities (USAGE_TYPE)', 'First Seen', 'Last Seen'],
  csvTypeWording: { same_record: 'Same in A/B (Single Record)', dual_role: 'Dual Role (A-Party & B-Party)' },
  recordsCsvName: (entry) => `cdr_same_number_records_${entry.number.replace(/\D/g, '')}.csv`,
  recordsCsvHeaders: ['START_DTTIME', 'Role', 'APARTY', 'BPARTY', 'USAGE_TYPE', 'CALL_DURATION', 'LACSTARTA', 'CISTARTA', 'IMEI', 'Source File'],
  recordsCsvRow: (r, role) => [
    r.START_DTTIME ? formatDateTime(r.START_DTTIME) : 'N/A', role, na(r.APARTY), na(r.BPARTY), na(r.USAGE_TYPE), na(r.CALL_DURATION),
    na(r.LACSTARTA), na(r.CISTARTA), na(r.IMEI), na(r.fileName),
  ],
};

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

// "Same Number A/B Party (SMS)": the shared same-number view over the
// filtered SMS records, senders against receivers, with dates only; a large
// list is scanned on the same-number worker over its party columns.
import { naValue, SameNumberView, sameNumberConfig, sameNumberFields, scanSameNumberColumnsOnWorker } from '../location';
import type { ViewProps } from '../base/viewTypes';
import { useSMSContext } from './SMSContext';
import { smsTimeText } from './smsKeys';
import type { SmsRecord } from './smsRecord';

const na = (v: unknown) => String(naValue(v));
const cut = (text: string | undefined, max: number) => (text === undefined ? undefined : text.length > max ? `${text.slice(0, max)}...` : text);

export const SMS_SAME_NUMBER_FIELDS = sameNumberFields('Initiator', 'Recipient', 'Timestamp', 'OriginalDirection');

export const SMS_SAME_NUMBER_VIEW = sameNumberConfig<SmsRecord>({
  testId: 'sms-same-number-view',
  fields: SMS_SAME_NUMBER_FIELDS,
  heading: 'Same Number A/B Party (SMS)',
  intro:
    'শুধুমাত্র সেই নম্বরগুলো দেখায় যেগুলো Initiator (প্রেরক) এবং Recipient (প্রাপক) উভয় কলামে আছে। ' +
    'যে নম্বরগুলো দুইপাশেই (প্রেরক ও প্রাপক) ছিল কেবল সেগুলোই এখানে দেখানো হবে।',
  name: 'SMS',
  files: 'SMS data files',
  uploadHint: 'Upload SMS files',
  sideLabels: ['Initiator', 'Recipient'],
  activityHeading: 'Direction Breakdown',
  barColors: ['#ea580c', '#c2410c'],
}, {
  emptyState: ({ dateSet, scopeEmpty }) => ({
    type: dateSet && scopeEmpty ? 'search' : 'info',
    title: dateSet && scopeEmpty ? 'এই তারিখে কোন রেকর্ড নেই।' : 'কোন নম্বর Initiator ও Recipient উভয় কলামে পাওয়া যায়নি।',
    message: 'যে নম্বরগুলো দুইপাশেই আছে কেবল সেগুলোই এখানে দেখানো হবে।',
  }),
  recordColumns: [
    { label: 'Timestamp', sortKey: 'Timestamp', sortAs: 'time', cell: smsTimeText },
    { label: 'এই রেকর্ডে', role: true },
    { label: 'Initiator (প্রেরক)', sortKey: 'Initiator', cell: (r) => na(r.Initiator) },
    { label: 'Recipient (প্রাপক)', sortKey: 'Recipient', cell: (r) => na(r.Recipient) },
    { label: 'Direction', sortKey: 'OriginalDirection', cell: (r) => na(r.OriginalDirection) },
    { label: 'Content', sortKey: 'Content', cell: (r) => na(cut(r.Content, 80)) },
    { label: 'Source File', sortKey: 'fileName', cell: (r) => na(r.fileName) },
  ],
  pdfFileName: () => 'sms_investigation_report.pdf',
  pdfTitle: (_lac, _cell, from, to) => `SMS তদন্ত রিপোর্ট | ${from || '-'} - ${to || '-'}`,
  pdfHeaders: ['নম্বর', 'প্রকার', 'ফ্রিকোয়েন্সি', 'Initiator', 'Recipient', 'দিক', 'প্রথম দেখা', 'শেষ দেখা'],
  summaryCsvName: 'sms_same_number_ab_party_detection.csv',
  summaryCsvHeaders: ['Number', 'Type', 'Record Count', 'Initiator Count', 'Recipient Count', 'Direction Breakdown', 'First Seen', 'Last Seen'],
  csvTypeWording: { same_record: 'Same in Record', dual_role: 'Dual Role' },
  recordsCsvName: (entry) => `sms_same_number_records_${entry.number.replace(/\D/g, '')}.csv`,
  recordsCsvHeaders: ['Timestamp', 'Role', 'Initiator', 'Recipient', 'OriginalDirection', 'Content', 'Source File'],
  recordsCsvRow: (r, role) => [smsTimeText(r), role, na(r.Initiator), na(r.Recipient), na(r.OriginalDirection), na(cut(r.Content, 100)), na(r.fileName)],
});

export function SmsSameNumberView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  return (
    <SameNumberView
      config={SMS_SAME_NUMBER_VIEW}
      records={filteredSMSRecords}
      hasFiles={uploadedSMSFiles.length > 0}
      isLoading={isLoading}
      scanOffThread={typeof Worker === 'undefined' ? undefined : scanSameNumberColumnsOnWorker}
    />
  );
}

// The configurations of the same-number view: the texts every use words
// alike (no-data notice, loading line) and, for the uses that filter by place
// (LAC, CDR), the whole configuration from their fields and names. The SMS
// use words its own table and exports.
import type { ReactNode } from 'react';
import { formatDateTime } from '../base/dateUtils';
import type { SameNumberEmptyState, SameNumberRecordColumn, SameNumberViewConfig } from './SameNumberView';
import { naValue, placeExports, type PlaceExportWords } from './sameNumberViewModel';

type Shared = 'testId' | 'fields' | 'heading' | 'intro' | 'noData' | 'loadingMessage' | 'sideLabels' | 'activityHeading' | 'barColors';

export interface SameNumberUse<R> extends Pick<SameNumberViewConfig<R>, 'testId' | 'fields' | 'heading' | 'intro' | 'barColors'> {
  /** The data's short name: "No <name> Data", "Loading <name> data...". */
  name: string;
  /** What the user uploads ("LAC/Cell data files"). */
  files: string;
  /** Where to upload it: the first suggestion. */
  uploadHint: string;
  sideLabels?: readonly [string, string];
  activityHeading?: string;
}

/** A use's configuration: its own parts, and the no-data and loading texts worded from its name and fields. */
export function sameNumberConfig<R>(use: SameNumberUse<R>, rest: Omit<SameNumberViewConfig<R>, Shared>): SameNumberViewConfig<R> {
  const sides = use.sideLabels ?? (['A-Party', 'B-Party'] as const);
  return {
    testId: use.testId,
    fields: use.fields,
    heading: use.heading,
    intro: use.intro,
    noData: {
      title: `No ${use.name} Data`,
      message: `Please upload ${use.files} to detect same numbers in ${sides[0]} and ${sides[1]} columns.`,
      suggestions: [use.uploadHint, `Ensure files contain ${use.fields.aField} and ${use.fields.bField} columns`],
    },
    loadingMessage: `Loading ${use.name} data...`,
    sideLabels: sides,
    activityHeading: use.activityHeading ?? 'Activity Breakdown',
    barColors: use.barColors,
    ...rest,
  };
}

const PLACE_INTRO: ReactNode = (
  <>
    ঘটনাস্থলের LAC ও Cell ID দিয়ে ফিল্টার করুন। শুধুমাত্র সেই নম্বরগুলো দেখাবে যারা <strong>উক্ত একই LAC-Cell</strong>-এ থেকে
    A-Party ও B-Party উভয় ভূমিকায় ছিল — অর্থাৎ দুজন একই স্থানে থেকে একে অপরের সাথে যোগাযোগ করেছে।
  </>
);

export interface PlaceSameNumberUse<R> extends Omit<SameNumberUse<R>, 'intro' | 'fields' | 'sideLabels' | 'activityHeading'>, Omit<PlaceExportWords, 'fields'> {
  fields: PlaceExportWords['fields'];
  /** The notice when the place (and, where `byDate`, the dates) leave no record. */
  noRecords: { title: string; message: string; byDate: boolean };
}

const field = (r: unknown, k: string) => (r as Record<string, unknown>)[k];
const na = (v: unknown) => String(naValue(v));

/** The configuration of a use that filters by place: the shared intro, notices, columns and exports. */
export function placeSameNumberConfig<R>(use: PlaceSameNumberUse<R>): SameNumberViewConfig<R> {
  const { aField, bField, timeField, activityField, placeFields } = use.fields;
  const text = (k: string, label: string): SameNumberRecordColumn<R> => ({ label, sortKey: k, cell: (r) => na(field(r, k)) });
  const emptyState = ({ placeSet, dateSet, scopeEmpty }: { placeSet: boolean; dateSet: boolean; scopeEmpty: boolean }): SameNumberEmptyState => {
    if (!scopeEmpty) {
      return {
        type: 'info',
        title: 'এই LAC-Cell এ কোন নম্বর A-Party ও B-Party উভয় ভূমিকায় নেই।',
        message: 'যে নম্বরগুলো দুইপাশেই (কলকারী ও প্রাপক) ছিল কেবল সেগুলোই এখানে দেখানো হবে।',
      };
    }
    return placeSet || (use.noRecords.byDate && dateSet)
      ? { type: 'search', title: use.noRecords.title, message: use.noRecords.message }
      : {
        type: 'filter',
        title: 'LAC ও Cell ID লিখে ঘটনাস্থল ফিল্টার করুন।',
        message: 'ঘটনাস্থলের LAC ও Cell ID দিলে সেই স্থানে উপস্থিত ও একে অপরের সাথে যোগাযোগকারী নম্বরগুলো দেখাবে।',
      };
  };
  return sameNumberConfig({ ...use, intro: PLACE_INTRO }, {
    emptyState,
    recordColumns: [
      { label: 'Timestamp', sortKey: timeField, sortAs: 'time', cell: (r) => (field(r, timeField) ? formatDateTime(field(r, timeField)) : 'N/A') },
      { label: 'এই রেকর্ডে', role: true },
      text(aField, 'A-Party (MSISDN)'),
      text(bField, 'B-Party'),
      text(activityField, 'Activity Type'),
      // Numbers are not reordered: the list keeps its order for that column.
      { ...text('CALL_DURATION', 'Duration (s)'), sortAs: 'fixed' },
      text(placeFields[0], 'LAC'),
      text(placeFields[1], 'Cell ID'),
      text('IMEI', 'IMEI'),
      text('fileName', 'Source File'),
    ],
    ...placeExports<R>(use),
  });
}

// The uses of the same-number view (LAC here, CDR and SMS in their folders)
// word their notices and exports from a few names; these are the texts each
// use shows and writes.
import { describe, expect, it } from 'vitest';
import { LAC_SAME_NUMBER_VIEW } from './LacSameNumberView';
import { sameNumberFields, type SameNumberABPartyEntry } from './sameNumber';
import { placeSameNumberConfig, sameNumberConfig } from './sameNumberConfig';

// The CDR and SMS uses as their folders describe them.
const CDR_SAME_NUMBER_VIEW = placeSameNumberConfig({
  testId: 'cdr', heading: 'CDR', name: 'CDR', files: 'CDR files', uploadHint: 'Upload CDR files from the Data Grid', barColors: ['#000', '#111'],
  fields: sameNumberFields('APARTY', 'BPARTY', 'START_DTTIME', 'USAGE_TYPE', ['LACSTARTA', 'CISTARTA'] as const),
  noRecords: { title: 'none', message: 'none', byDate: true }, report: 'CDR', reportFile: 'cdr', csvPrefix: 'cdr_',
});
// Only the worded parts are looked at; the rest is the LAC use's.
const { testId, fields, heading, intro, noData, loadingMessage, sideLabels, activityHeading, barColors, ...lacRest } = LAC_SAME_NUMBER_VIEW;
const SMS_SAME_NUMBER_VIEW = sameNumberConfig({
  testId: 'sms', heading: 'SMS', intro: '', name: 'SMS', files: 'SMS data files', uploadHint: 'Upload SMS files', barColors: ['#000', '#111'],
  sideLabels: ['Initiator', 'Recipient'], fields: sameNumberFields('Initiator', 'Recipient', 'Timestamp', 'OriginalDirection'),
}, lacRest);

const entry = { number: '+880 1711-000111' } as SameNumberABPartyEntry<never>;

describe('same-number view configurations', () => {
  it.each([
    ['LAC', LAC_SAME_NUMBER_VIEW, 'No LAC Data', 'Please upload LAC/Cell data files to detect same numbers in A-Party and B-Party columns.',
      ['Upload LAC files from the Data Management section', 'Ensure files contain MSISDN and OTHER_PARTY_NUMBER columns'], 'Loading LAC data...'],
    ['CDR', CDR_SAME_NUMBER_VIEW, 'No CDR Data', 'Please upload CDR files to detect same numbers in A-Party and B-Party columns.',
      ['Upload CDR files from the Data Grid', 'Ensure files contain APARTY and BPARTY columns'], 'Loading CDR data...'],
    ['SMS', SMS_SAME_NUMBER_VIEW, 'No SMS Data', 'Please upload SMS data files to detect same numbers in Initiator and Recipient columns.',
      ['Upload SMS files', 'Ensure files contain Initiator and Recipient columns'], 'Loading SMS data...'],
  ] as const)('%s: no-data notice and loading line', (_use, config, title, message, suggestions, loading) => {
    expect(config.noData).toEqual({ title, message, suggestions });
    expect(config.loadingMessage).toBe(loading);
  });

  it.each([
    [LAC_SAME_NUMBER_VIEW, 'lac_investigation_report_12_all.pdf', 'LAC-Cell তদন্ত রিপোর্ট | LAC:12 Cell:- | 2026-01-01 - -',
      'same_number_ab_party_detection.csv', 'same_number_records_8801711000111.csv',
      ['DATE_TIME', 'Role', 'MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'CALL_DURATION', 'LAC', 'CELL_ID', 'IMEI', 'Source File']],
    [CDR_SAME_NUMBER_VIEW, 'cdr_investigation_report_12_all.pdf', 'CDR তদন্ত রিপোর্ট | LAC:12 Cell:- | 2026-01-01 - -',
      'cdr_same_number_ab_party_detection.csv', 'cdr_same_number_records_8801711000111.csv',
      ['START_DTTIME', 'Role', 'APARTY', 'BPARTY', 'USAGE_TYPE', 'CALL_DURATION', 'LACSTARTA', 'CISTARTA', 'IMEI', 'Source File']],
  ] as const)('place use %#: export names and headers', (config, pdf, title, summary, records, headers) => {
    expect(config.pdfFileName(' 12 ', ' ')).toBe(pdf);
    expect(config.pdfTitle('12', '', '2026-01-01', '')).toBe(title);
    expect(config.summaryCsvName).toBe(summary);
    expect(config.recordsCsvName(entry as SameNumberABPartyEntry<never>)).toBe(records);
    expect(config.recordsCsvHeaders).toEqual(headers);
  });

  it.each([
    [{ placeSet: false, dateSet: true, scopeEmpty: true }, 'filter', 'search'],
    [{ placeSet: true, dateSet: false, scopeEmpty: true }, 'search', 'search'],
    [{ placeSet: false, dateSet: false, scopeEmpty: false }, 'info', 'info'],
  ] as const)('empty state %j: LAC %s, CDR %s (only the CDR use counts dates)', (s, lac, cdr) => {
    expect(LAC_SAME_NUMBER_VIEW.emptyState(s).type).toBe(lac);
    expect(CDR_SAME_NUMBER_VIEW.emptyState(s).type).toBe(cdr);
  });
});

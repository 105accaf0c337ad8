import { describe, expect, it } from 'vitest';
import type { LacRecord } from './lacRecord';
import {
  barLabel, barLabelWidth, nextSort, pdfFileName, pdfTitle, recordsCsvName, recordsCsvRows, sortEntries, sortRecords, summaryCsvRows,
  type LacEntry,
} from './lacSameNumberView';

const entry = (number: string, recordCount: number, first?: number, over: Partial<LacEntry> = {}): LacEntry => ({
  number, type: 'dual_role', recordCount, countAsAParty: 1, countAsBParty: recordCount - 1, activityBreakdown: { MOC: recordCount },
  records: [], firstSeen: first === undefined ? undefined : new Date(first), lastSeen: first === undefined ? undefined : new Date(first + 1), ...over,
});

describe('LAC same-number view rules', () => {
  it.each([
    [{ key: 'recordCount', dir: 'desc' }, 'recordCount', { key: 'recordCount', dir: 'asc' }],
    [{ key: 'recordCount', dir: 'asc' }, 'recordCount', { key: 'recordCount', dir: 'desc' }],
    [{ key: 'recordCount', dir: 'asc' }, 'number', { key: 'number', dir: 'desc' }],
  ] as const)('sort %j clicked on %s -> %j', (cur, key, next) => expect(nextSort(cur, key)).toEqual(next));

  it('sorts entries by count, label and time, a missing time counting as 0', () => {
    const list = [entry('8801711', 2, 5000), entry('8801911', 5), entry('8801511', 3, 1000)];
    const order = (key: 'number' | 'recordCount' | 'firstSeen', dir: 'asc' | 'desc') => sortEntries(list, { key, dir }).map((e) => e.number);
    expect(order('recordCount', 'desc')).toEqual(['8801911', '8801511', '8801711']);
    expect(order('number', 'asc')).toEqual(['8801511', '8801711', '8801911']);
    expect(order('firstSeen', 'asc')).toEqual(['8801911', '8801511', '8801711']);
  });

  it('sorts detail records by time and text, and leaves them in place for durations', () => {
    const r = (DATE_TIME: string, MSISDN: string, CALL_DURATION: number) =>
      ({ id: MSISDN, sourceFileId: 'f', fileName: 'f', rowIndex: 1, DATE_TIME, MSISDN, CALL_DURATION }) as LacRecord;
    const list = [r('2026-03-07 21:00:00', 'b', 9), r('2026-03-07 22:00:00', 'a', 1), r('2026-03-07 20:00:00', 'c', 5)];
    expect(sortRecords(list, { key: 'DATE_TIME', dir: 'desc' }).map((x) => x.MSISDN)).toEqual(['a', 'b', 'c']);
    expect(sortRecords(list, { key: 'MSISDN', dir: 'asc' }).map((x) => x.MSISDN)).toEqual(['a', 'b', 'c']);
    expect(sortRecords(list, { key: 'CALL_DURATION', dir: 'desc' })).toEqual(list);
  });

  it.each([
    ['00131', '20491', 'lac_investigation_report_00131_20491.pdf'],
    ['', ' ', 'lac_investigation_report_all_all.pdf'],
    ['1200', '', 'lac_investigation_report_1200_all.pdf'],
  ])('PDF name for LAC %j cell %j', (lac, cell, name) => expect(pdfFileName(lac, cell)).toBe(name));

  it('names and fills the exports', () => {
    expect(pdfTitle('1200', '', '2026-03-07', '')).toBe('LAC-Cell তদন্ত রিপোর্ট | LAC:1200 Cell:- | 2026-03-07 - -');
    const e = entry('+880 1711-223344', 2, undefined, { type: 'same_record', activityBreakdown: { MOC: 1, SMSMT: 1 } });
    expect(recordsCsvName(e)).toBe('same_number_records_8801711223344.csv');
    expect(summaryCsvRows([e])).toEqual([['+880 1711-223344', 'Same in A/B (Single Record)', 2, 1, 1, 'MOC: 1; SMSMT: 1', 'N/A', 'N/A']]);
    const rec = { id: 'x', sourceFileId: 'f', fileName: 'lac.xlsx', rowIndex: 2, MSISDN: '01711223344', OTHER_PARTY_NUMBER: '8801713667788' } as LacRecord;
    expect(recordsCsvRows([rec], e)).toEqual([['N/A', 'A-Party', '01711223344', '8801713667788', 'N/A', 'N/A', 'N/A', 'N/A', 'N/A', 'lac.xlsx']]);
  });

  it.each([['8801711223344', '8801711223344'], ['+880 1711-223344', '+880 1711-223344'], ['017112233', '017112233']])(
    'bar label of %s is the whole number %s', (label, out) => expect(barLabel(label)).toBe(out),
  );
  it('gives the label axis room for the whole longest number', () => {
    expect(barLabelWidth(['8801711223344', '+880 1711-223344'])).toBeGreaterThanOrEqual(16 * 8);
  });
});

import { describe, expect, it } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import { timesOfFiltered } from './cdrFilters';
import type { CdrFile } from './cdrFilters';
import { callDurations, compareRange, computeCdrSummary, shareOfCurrent, summaryTitle } from './cdrSummary';
import { countRowsMade } from '../base/testing/rowsMade';
import { parseDate } from '../base/dateUtils';
import { fieldReader } from './towerEnrichment';
import { placedCase, wholePlacedCase } from './testing/placedCase';

let seq = 0;
const rec = (over: Partial<CdrRecord>): CdrRecord =>
  ({
    id: `r${seq++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: seq + 1,
    START_DTTIME: '2026-03-05 10:00:00', PROVIDER_NAME: '', APARTY: '8801711000001', BPARTY: '8801811000002',
    CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '',
    IMEI: '', IMSI: '', ADDRESS: '', ...over,
  }) as CdrRecord;

describe('CDR summary figures', () => {
  it('averages call durations over those above 0 and counts every readable one', () => {
    const records = ['0', '0', '60', '120'].map((d) => rec({ CALL_DURATION: d }));
    records.push(rec({ CALL_DURATION: '300', USAGE_TYPE: 'SMSMO' }), rec({ CALL_DURATION: 'abc' }));
    expect(callDurations(records)).toEqual({ total: 180, count: 4, avg: 90 });
  });

  it('counts an incoming call for its B party as initiator, and calls per local hour', () => {
    const records = [
      rec({ USAGE_TYPE: 'MTC', APARTY: 'A1', BPARTY: 'B1', START_DTTIME: '2026-03-05 00:30:00' }),
      rec({ USAGE_TYPE: 'MOC', APARTY: 'A1', BPARTY: 'B1', START_DTTIME: '2026-03-05 23:10:00' }),
      rec({ USAGE_TYPE: 'SMSMO', APARTY: 'A2', BPARTY: 'B1', NETWORK_TYPE: '' }),
    ];
    const s = computeCdrSummary(records, timesOfFiltered(records));
    expect(s.topInitiators).toEqual([{ name: 'B1', count: 1 }, { name: 'A1', count: 1 }]);
    expect(s.hourly[0].count).toBe(1);
    expect(s.hourly[23].count).toBe(1);
    expect(s.hourly.reduce((x, h) => x + h.count, 0)).toBe(2);
    expect(s.uniqueNumbers).toBe(3);
    // One number in two spellings is one number.
    const spelled = [rec({ APARTY: '8801711223344', BPARTY: '01713667788' }), rec({ APARTY: '01711223344', BPARTY: '+8801713667788' })];
    expect(computeCdrSummary(spelled, timesOfFiltered(spelled)).uniqueNumbers).toBe(2);
    expect(s.networkTypes).toEqual([{ name: '4G', count: 2 }, { name: 'Unknown', count: 1 }]);
    expect(s.earliest?.getHours()).toBe(0);
  });

  it('compares a date range, its ends inclusive local days, and shows 0s for calls of 0 seconds', () => {
    const records = [
      rec({ START_DTTIME: '2026-03-05 00:10:00', CALL_DURATION: '0' }),
      rec({ START_DTTIME: '2026-03-06 23:59:00', CALL_DURATION: '0', APARTY: 'X' }),
      rec({ START_DTTIME: '2026-03-07 00:00:01', CALL_DURATION: '600' }),
    ];
    const c = compareRange(records, timesOfFiltered(records), '2026-03-05', '2026-03-06');
    expect(c).toEqual({ records: 2, numbers: 3, avgDuration: 0, totalMinutes: 0 });
    expect(shareOfCurrent(2, 3)).toBe('66.7% of current');
    expect(shareOfCurrent(2, 0)).toBe('N/A');
  });
});

describe('CDR summary title', () => {
  const file = (id: string, sourceName: string): CdrFile => ({ id, name: `${id}.xlsx`, sourceName, records: [], headers: [] });
  const files = [file('f1', 'Case File 1'), file('f2', 'Case File 2'), file('f3', '')];
  // The figures count every selected file, whichever file tab the grid shows.
  it.each([
    ['all three selected', files, 'Summary for: All Uploaded Files (3)'],
    ['two selected', files.slice(1), 'Summary for: 2 Selected Files'],
    ['one selected', files.slice(1, 2), 'Summary for: Case File 2'],
    ['one without a source name', files.slice(2), 'Summary for: f3.xlsx'],
  ])('names the selection: %s', (_case, selected, title) => {
    expect(summaryTitle(files, selected)).toBe(title);
  });
  it('has no file to name before any upload', () => {
    expect(summaryTitle([], [])).toBe('Analytics Dashboard');
  });
});

describe('the summary over the store\'s placed lists', () => {
  it.each([
    [1, 'objects'], [61, 'objects'], [Math.floor(Math.random() * 1e9), 'objects'], [2, 'columns'], [Math.floor(Math.random() * 1e9), 'columns'],
  ] as const)('seed %i, records kept as %s: the figures of the copies, no record made', async (seed, kept) => {
    const c = kept === 'objects' ? placedCase(seed, 1_200) : await wholePlacedCase(seed, 1_200);
    for (const [list, copies] of [[c.list, c.copies], [c.filtered, c.filteredCopies]] as const) {
      const figures = (records: readonly CdrRecord[]) => {
        const time = fieldReader(records, 'START_DTTIME');
        const times = Float64Array.from({ length: records.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
        return [computeCdrSummary(records, times), compareRange(records, times, '2026-03-04', '2026-03-19')];
      };
      const { result: got, made } = await countRowsMade(() => figures(list));
      expect(made).toBe(0);
      expect(got).toEqual(figures(copies));
    }
  });
});

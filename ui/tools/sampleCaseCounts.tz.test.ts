// The sample case's figures in the ranking and the pattern analyzer, against
// what its files hold (samples/, written by scripts/gen-demo-data).
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../base/slicedWork';
import { loadSampleCase, type SampleCase } from '../suspects/testing/sampleCase';
import { computeActivityStats, rankingTotals, recordSpelling } from './activityRanking';
import { communicationPatternSteps } from './communicationPatterns';

let s: SampleCase;
beforeAll(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  s = await loadSampleCase();
}, 60_000);

describe('the sample case in the activity ranking', () => {
  it('totals each record once: Case File 1 holds 537 calls, 207 SMS and 16h 33m 54s', () => {
    const file = s.cdrFiles[0].records;
    const stats = computeActivityStats(file);
    expect(rankingTotals(file, null)).toEqual({ calls: 537, sms: 207, callSeconds: 16 * 3600 + 33 * 60 + 54 });
    // The same figures when the search lists every number.
    expect(rankingTotals(file, stats)).toEqual(rankingTotals(file, null));
    // A search for one number counts the records that number is on.
    const one = stats.filter((x) => x.number === '01713667788');
    expect(rankingTotals(file, one).calls).toBe(one[0].totalCalls);
    // The link chart is handed the number as the file writes it.
    expect(recordSpelling(file, '01713667788')).toBe('8801713667788');
  });
});

describe('the sample case in the pattern analyzer', () => {
  it('counts the calls and SMS of Rahim and Jamal by usage type, the SMS file joined in one number form', () => {
    const patterns = runToEnd(communicationPatternSteps(s.cdr, s.sms));
    const pair = patterns.filter((p) => p.aparty === '01711223344' && p.bparty === '01713667788');
    // 88 CDR rows of calls, one of them (7 March 21:57:36, 74 s) in both Rahim's and Jamal's files: 87 calls.
    expect(pair.map((p) => [p.callCount, p.smsCount])).toEqual([[87, 26]]);
    const both = (r: (typeof s.cdr)[number]) => String(r.START_DTTIME).replace(/\D/g, '') === '20260307215736';
    expect(s.cdr.filter(both).map((r) => [r.fileName, r.USAGE_TYPE, r.CALL_DURATION])).toEqual([
      ['GP_CDR_01711223344.xlsx', 'MOC', '74'], ['GP_CDR_01713667788_noheader.xlsx', 'MTC', '74'],
    ]);
    // No pair is listed twice under two spellings of its numbers.
    expect(patterns.some((p) => p.aparty.startsWith('880') || p.bparty.startsWith('880'))).toBe(false);
  });
});

import { it, vi } from 'vitest';
import { loadSampleCase } from './testing/sampleCase';
import { analyzeCallSmsLinks } from '../location/callLinks';
it('probe', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const s = await loadSampleCase();
  const nums = new Set<string>();
  for (const r of s.lac) { if (r.MSISDN) nums.add(r.MSISDN); if (r.OTHER_PARTY_NUMBER) nums.add(r.OTHER_PARTY_NUMBER); }
  for (const n of nums) {
    const a = await analyzeCallSmsLinks(s.lac, n);
    if (a && a.summary.totalIncomingCalls >= 2) {
      console.log(n, JSON.stringify(a.summary));
      for (const r of s.lac) if (r.MSISDN === n || r.OTHER_PARTY_NUMBER === n) console.log('  ', r.DATE_TIME, r.MSISDN, r.OTHER_PARTY_NUMBER, r.USAGE_TYPE, r.CALL_DURATION);
    }
  }
}, 60000);

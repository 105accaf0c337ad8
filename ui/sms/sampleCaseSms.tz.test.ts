// The sample case's SMS file in the dashboard, against what the file holds.
import { describe, expect, it, vi } from 'vitest';
import { loadSampleCase } from '../suspects/testing/sampleCase';
import { buildSmsContactLinks } from './smsContactLinks';
import { smsDashboard } from './smsDailyActivity';

describe('the sample case in the SMS dashboard', () => {
  it('counts each number once: 16 numbers, one subscriber and the 15 it exchanged messages with', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { sms } = await loadSampleCase();
    const t = smsDashboard(sms).totals;
    expect([t.uniqueNumbers, t.uniqueInitiators, t.uniqueRecipients]).toEqual([16, 15, 14]);
    // The contact links list every number but the subscriber's own.
    expect(buildSmsContactLinks(sms)).toHaveLength(t.uniqueNumbers - 1);
  }, 60_000);
});

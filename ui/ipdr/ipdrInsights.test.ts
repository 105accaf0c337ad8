import { describe, expect, it } from 'vitest';
import { buildIpdrAiSummary, fetchIpdrInsights, insightMatches, insightsCsvRows, orderInsights, severityWeight } from './ipdrInsights';
import type { IpdrRecord } from './ipdrRecord';

let n = 0;
const rec = (over: Partial<IpdrRecord> = {}): IpdrRecord => ({ id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: n, ...over });
const answer = (text: string) => async () => ({ text });

describe('IPDR AI insights', () => {
  it('orders by severity with unknown severities weighing 0, equal weights in the AI order', () => {
    const list = [{ title: 'a', severity: 'Low' }, { title: 'b', severity: 'Critical' }, { title: 'c', severity: 'High' }, { title: 'd' }, { title: 'e', severity: 'High' }];
    expect(orderInsights(list).map((i) => i.title)).toEqual(['c', 'e', 'a', 'b', 'd']);
    expect([severityWeight('Critical'), severityWeight(undefined), severityWeight('Medium')]).toEqual([0, 0, 2]);
  });

  it.each([
    ['```json\n[]\n```', []],
    ['[{"title":"t","severity":"High"}]', [{ title: 't', severity: 'High' }]],
  ])('reads %j', async (text, out) => expect(await fetchIpdrInsights([rec()], answer(text))).toEqual(out));

  it('refuses a JSON object with the first 100 characters of the answer, and malformed JSON through the error sentence', async () => {
    const obj = JSON.stringify({ insights: 'x'.repeat(200) });
    await expect(fetchIpdrInsights([rec()], answer(obj))).rejects.toThrow(
      `Received unexpected data format from AI. Expected an array of insights. Output: ${obj.slice(0, 100)}...`);
    await expect(fetchIpdrInsights([rec()], answer('not json'))).rejects.toThrow(/^❌ Analysis failed: /);
  });

  it('shows a request failure as the client gave it, not wrapped twice', async () => {
    const failing = async () => { throw new Error('bad request'); };
    const error = (await fetchIpdrInsights([rec()], failing).catch((e: Error) => e)) as Error;
    expect(error.message).toBe('❌ Analysis failed: bad request. Please try again or contact support if the issue persists.');
  });

  it('summarises with at most 5 sample lines and never the records whole', () => {
    const records = Array.from({ length: 500 }, (_, i) => rec({ msisdn: `0171${i}`, url: 'https://www.youtube.com/watch', uplinkTrafficByte: 1024, applicationType: 'YouTube' }));
    const summary = buildIpdrAiSummary(records);
    expect(summary.split('\n').filter((l) => l.startsWith('  {'))).toHaveLength(5);
    expect(summary).toContain('- Top 10 Accessed Hostnames/URLs (by session count): youtube.com (500)');
    expect(buildIpdrAiSummary(records.slice(0, 3)).split('\n').filter((l) => l.startsWith('  {'))).toHaveLength(3);
    expect(buildIpdrAiSummary([])).toBe('No IPDR data available for analysis.');
  });

  it('searches title, description, entities and action, and exports in the AI order', () => {
    const i = { title: 'VPN use', description: 'd', entitiesInvolved: ['MSISDN: 017'], suggestedAction: 'check', supportingData: { sessionCount: 3 } };
    expect(['vpn', '017', 'CHECK', 'zzz'].map((s) => insightMatches(i, s))).toEqual([true, true, true, false]);
    expect(insightMatches({}, 'x')).toBe(false);
    expect(insightsCsvRows([i, { title: 'x' }])).toEqual([
      ['VPN use', 'd', '', 'MSISDN: 017', '{"sessionCount":3}', 'check'], ['x', '', '', '', 'N/A', ''],
    ]);
  });
});

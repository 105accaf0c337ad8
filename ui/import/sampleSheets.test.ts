// The sample case's LAC, SMS and IPDR workbooks import with their own header
// spellings, and the LAC dump shows the planted pair on both sides.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { parseIpdrFile } from '../ipdr';
import { parseLACExcelFile, detectSameNumberABParty, LAC_SAME_NUMBER_FIELDS } from '../location';
import { parseSMSExcelFile } from '../sms';

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples');
const sample = (rel: string) => new File([readFileSync(join(samples, rel))], rel.split('/').pop()!);

beforeAll(() => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}, 60_000);

describe('sample case sheets', () => {
  it('IPDR: header under the two title lines, every field mapped', async () => {
    const { records, headers } = await parseIpdrFile(sample('ipdr/IPDR_01711223344.xlsx'));
    expect(headers[0]).toBe('MSISDN');
    expect(records).toHaveLength(300);
    expect(records[0].rowIndex).toBe(4);
    expect(Object.keys(records[0]).filter((k) => !/^[a-z]+[A-Z]?/.test(k))).toEqual([]);
    expect(records.every((r) => r.msisdn === '8801711223344' && typeof r.downlinkTrafficByte === 'number' && /Z$/.test(r.startTime ?? ''))).toBe(true);
  });

  it('SMS: every message with sender and receiver from its direction', async () => {
    const { records } = await parseSMSExcelFile(sample('sms/SMS_01711223344.xlsx'));
    expect(records).toHaveLength(93);
    const nagad = records.find((r) => r.OtherPartyOrServiceInRecord === 'NAGAD')!;
    expect([nagad.Initiator, nagad.Recipient]).toEqual(['NAGAD', '8801711223344']);
  });

  it('LAC: the meeting cell names Rahim and Jamal on both sides', async () => {
    const { records } = await parseLACExcelFile(sample('lac/LAC_1200_14845_2026-03-07.xlsx'));
    expect(records.length).toBeGreaterThan(40);
    const entries = detectSameNumberABParty(records, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', '14845'] });
    expect(entries.map((e) => e.number).sort()).toEqual(['8801711223344', '8801713667788']);
    for (const e of entries) expect(e).toMatchObject({ type: 'dual_role', recordCount: 6, countAsAParty: 5, countAsBParty: 1 });
  });
});

import { describe, expect, it } from 'vitest';
import { ipdrUser } from './ipdrFormat';
import { deviceProfile, ipProfile } from './ipdrProfiles';
import { appRows, browsingEvents, uniqueUsers, classifySocialMediaApp, domainDetail, domainRows, websiteRows } from './ipdrAnalyses';
import type { IpdrRecord } from './ipdrRecord';

describe('classifySocialMediaApp', () => {
  it.each([
    ['Facebook Messenger', undefined, 'Facebook'],
    ['WhatsApp', 'https://www.youtube.com/watch', 'WhatsApp'],
    [undefined, 'https://inbox.com/mail', 'X (Twitter)'],
    ['Signal Strength Probe', undefined, 'Signal'],
    ['IMO', undefined, undefined],
    [undefined, 'imo.im', 'IMO'],
    ['r5---sn.googlevideo.com', undefined, 'YouTube'],
    ['Weixin', '', 'WeChat'],
    ['HTTP', 'www.prothomalo.com', undefined],
    [undefined, undefined, undefined],
  ])('%j / %j -> %j', (app, url, name) => expect(classifySocialMediaApp(app, url)).toBe(name));
});

let n = 0;
const rec = (over: Partial<IpdrRecord>): IpdrRecord => ({ id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: n, ...over });

describe('IPDR summaries', () => {
  const records = [
    rec({ url: 'https://www.facebook.com/x', msisdn: '017', imsi: '470', imeisv: 'A', uplinkTrafficByte: 10, downlinkTrafficByte: 90, startTime: '2024-01-10 10:00:00' }),
    rec({ url: 'facebook.com', msisdn: '018', imeisv: ' ', downlinkTrafficByte: 100, natBeginTime: '2024-01-20 03:15:00' }),
    rec({ applicationType: 'HTTP Browsing', msisdn: '019' }),
    rec({ url: 'localhost', applicationType: 'Web' }),
  ];
  it('counts an HTTP record without URL as a browsing event that belongs to no website', () => {
    const events = browsingEvents(records);
    expect(events.map((e) => e.hostname)).toEqual(['facebook.com', 'facebook.com', undefined, 'localhost']);
    const sites = websiteRows(events);
    expect(sites.map((s) => [s.hostname, s.visits, s.volume, s.users.size])).toEqual([['facebook.com', 2, 200, 2], ['localhost', 1, 0, 0]]);
  });

  it('sums whole domains with first and last event times, and lists a domain\'s users and devices', () => {
    const [fb] = domainRows(records);
    expect([fb.domain, fb.visits, fb.volume, fb.users.size, fb.devices.size]).toEqual(['facebook.com', 2, 200, 2, 1]);
    expect(fb.firstSeen).toBe(new Date(2024, 0, 10, 10).getTime());
    expect(fb.lastSeen).toBe(new Date(2024, 0, 20, 3, 15).getTime());
    const detail = domainDetail(records, 'facebook.com');
    expect(detail.users.map((u) => [u.id, u.records])).toEqual([['017', 1], ['018', 1]]);
    expect(detail.devices.map((d) => d.id)).toEqual(['A']);
  });

  it('groups records without an application type under Unknown', () => {
    expect(appRows(records).map((a) => [a.applicationType, a.records])).toEqual([['Unknown', 2], ['HTTP Browsing', 1], ['Web', 1]]);
  });
});

describe('one user per subscriber: MSISDN, else IMSI', () => {
  const both = rec({ msisdn: ' 8801711223344 ', imsi: '470011', publicIP: '10.0.0.1', imeisv: 'D1', url: 'a.com' });
  const again = rec({ msisdn: '8801711223344', imsi: '470011', publicIP: '10.0.0.1', imeisv: 'D1', url: 'a.com' });
  const imsiOnly = rec({ msisdn: ' ', imsi: '470099', publicIP: '10.0.0.1', imeisv: 'D1', url: 'a.com' });
  const nobody = rec({ publicIP: '10.0.0.1', imeisv: 'D1', url: 'a.com' });
  it.each([
    [both, '8801711223344'], [imsiOnly, '470099'], [nobody, undefined],
  ])('record %#: user %j', (r, user) => expect(ipdrUser(r)).toBe(user));
  it('gives the same count in the summaries, the IP profiler and the device profile', () => {
    const list = [both, again, imsiOnly, nobody];
    expect(uniqueUsers(list)).toBe(2);
    expect(domainRows(list)[0].users.size).toBe(2);
    expect(domainDetail(list, 'a.com').users.map((u) => u.id)).toEqual(['8801711223344', '470099']);
    const ip = ipProfile('10.0.0.1', list);
    expect([ip.uniqueUsers, ip.msisdns, ip.imsis]).toEqual([2, 1, 2]);
    const dev = deviceProfile('D1', list);
    expect([dev.users.length, dev.msisdns, dev.imsis]).toEqual([2, 1, 2]);
  });
});

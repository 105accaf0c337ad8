import { describe, expect, it } from 'vitest';
import type { VoipFile, VoipRecord } from './voipRecord';
import { buildVoipGraphData, buildVoipIpProfiles, computeVoipDashboardStats, directionText, filterVoipRecords } from './voipFilters';

let n = 0;
const call = (src: string, dst: string, extra: Partial<VoipRecord> = {}): VoipRecord => ({
  id: `v${++n}`, sourceFileId: 'f', fileName: 'f', rowIndex: n, sourcePhoneNumber: src, destinationPhoneNumber: dst,
  direction: 'Outgoing', callType: 'IMO', ...extra,
});
const file = (id: string, records: VoipRecord[]): VoipFile => ({ id, name: id, sourceName: id, records, headers: [] });

describe('VoIP derived values', () => {
  it('filters by duration (absent counts as 0), date (raw texts pass) and selected files', () => {
    const a = call('A', 'B', { durationMinutes: 0, timestamp: new Date(2026, 2, 1, 23, 59).toISOString() });
    const b = call('A', 'C', { timestamp: 'yesterday' });
    const c = call('A', 'D99', { durationMinutes: 2, timestamp: new Date(2026, 2, 2, 0, 0).toISOString() });
    const files = [file('f1', [a, b]), file('f2', [c])];
    const base = { searchTerm: '', selectedFileIds: [] as string[] };
    expect(filterVoipRecords(files, { ...base, maxDuration: 0 })).toEqual([a, b]);
    expect(filterVoipRecords(files, { ...base, minDuration: 0.5 })).toEqual([c]);
    expect(filterVoipRecords(files, { ...base, dateFrom: '2026-03-02', dateTo: '2026-03-02' })).toEqual([b, c]);
    expect(filterVoipRecords(files, { ...base, selectedFileIds: ['f2'] })).toEqual([c]);
    expect(filterVoipRecords(files, { ...base, searchTerm: '99' })).toEqual([c]);
  });

  it('counts graph nodes at both ends and keeps IP profiles of all records', () => {
    const records = [call('A', 'B', { ipAddress: '1.1.1.1', durationMinutes: 2 }), call('A', 'B'), call('B', 'A', { ipAddress: '1.1.1.1' })];
    const g = buildVoipGraphData(records);
    expect(g.nodes.map((x) => [x.data.id, x.data.callCount])).toEqual([['A', 3], ['B', 3]]);
    expect(g.edges.map((x) => [x.data.id, x.data.callCount])).toEqual([['A->B', 2], ['B->A', 1]]);
    const p = buildVoipIpProfiles(records).get('1.1.1.1')!;
    expect([p.totalCalls, p.totalDurationMinutes, [...p.associatedNumbers]]).toEqual([2, 2, ['A', 'B']]);
    const s = computeVoipDashboardStats(records);
    expect([s.totalCalls, s.totalDurationMinutes, s.uniqueIPs, s.topSourceNumbers]).toEqual([3, 2, 2, [{ name: 'A', value: 2 }, { name: 'B', value: 1 }]]);
  });

  it('draws each link from the caller to the called, whichever end holds the record', () => {
    const records = [
      call('A', 'B'),
      call('A', 'C', { direction: 'Incoming' }),
      call('A', 'C', { direction: 'Incoming' }),
      call('C', 'A'),
      call('A', 'D', { direction: 'Unknown' }),
    ];
    const g = buildVoipGraphData(records);
    expect(g.edges.map((x) => [x.data.source, x.data.target, x.data.callCount])).toEqual([['A', 'B', 1], ['C', 'A', 3], ['A', 'D', 1]]);
    expect(g.edges.map((x) => x.data.id)).toEqual(['A->B', 'C->A', 'A->D']);
    expect(g.nodes.map((x) => [x.data.id, x.data.callCount])).toEqual([['A', 5], ['B', 1], ['C', 3], ['D', 1]]);
  });

  it('keeps a missed call as a status: no destination, no graph node or link, no associated number', () => {
    const records = [call('A', 'B', { ipAddress: '1.1.1.1' }), call('A', '', { direction: 'Unknown', status: 'Missed call', ipAddress: '1.1.1.1' })];
    const g = buildVoipGraphData(records);
    expect(g.nodes.map((x) => [x.data.id, x.data.callCount])).toEqual([['A', 2], ['B', 1]]);
    expect(g.edges.map((x) => x.data.id)).toEqual(['A->B']);
    expect([...buildVoipIpProfiles(records).get('1.1.1.1')!.associatedNumbers]).toEqual(['A', 'B']);
    const s = computeVoipDashboardStats(records);
    expect([s.totalCalls, s.uniqueDestinationNumbers, s.topDestinationNumbers]).toEqual([2, 1, [{ name: 'B', value: 1 }]]);
    expect(directionText(records[1])).toBe('Missed call');
  });
});

import { describe, expect, it } from 'vitest';
import {
  buildMovementData, cutToBytes, movementEmptyText, dataFileName, indexTimeline, markerColor, thinMarkers, timelineDayRange, type MovementEvent,
} from './movementMap';
import type { TowerRecord } from '../towers/towerDatabase';

const towers = new Map<string, TowerRecord>([
  ['1-10', { id: 't1', lac: '1', ci: '10', latitude: 23.7, longitude: 90.3 }],
  ['1-0', { id: 't0', lac: '1', ci: '0', latitude: 0, longitude: 0 }],
]);
const lookup = (lac: unknown, ci: unknown) => towers.get(`${lac}-${ci}`);

let serial = 0;
const ev = (aparty: string, day: number, h: number, mi: number, extra: Partial<MovementEvent> = {}): MovementEvent => ({
  id: `e${++serial}`, timestamp: new Date(2026, 2, day, h, mi), aparty, usageType: 'MOC', locationId: '9-9', address: '', latitude: 23.8, longitude: 90.4, ...extra,
});

const build = (timeline: MovementEvent[], numbers: string[], startDate = '', endDate = '') =>
  indexTimeline(timeline).then((index) => buildMovementData(index, { numbers, startDate, endDate }, lookup));

describe('movement map points', () => {
  it('thins 302 events to 102 markers: every third from the first, then the last', () => {
    const events = Array.from({ length: 302 }, (_, i) => i + 1);
    const markers = thinMarkers(events);
    expect(markers).toHaveLength(102);
    expect(markers.slice(0, 3)).toEqual([1, 4, 7]);
    expect(markers.slice(-2)).toEqual([301, 302]);
    expect(thinMarkers(events.slice(0, 150))).toHaveLength(150);
    expect(thinMarkers(events.slice(0, 301)).slice(-2)).toEqual([298, 301]);
  });

  it('places entries by their own coordinates, else their tower, and counts the rest as unmapped', async () => {
    const data = await build([
      ev('A', 5, 9, 0),
      ev('A', 5, 9, 5, { latitude: 0, locationId: '1-10' }), // latitude 0: looked up
      ev('A', 5, 9, 6, { latitude: undefined, locationId: '1-0' }), // a tower at 0, 0: found, not drawn
      ev('A', 5, 9, 7, { latitude: undefined, locationId: '7-7' }), // no tower: unmapped
      ev('A', 5, 9, 8, { latitude: undefined, locationId: '' }), // no location: unmapped
    ], ['A']);
    expect(data.tracks[0].points.map((p) => [p.sequence, p.lat, p.lng])).toEqual([[1, 23.8, 90.4], [2, 23.7, 90.3]]);
    expect(data.unmapped).toBe(2);
  });

  it('merges numbers in time order, colours paths by choice position, and admits whole local days', async () => {
    const timeline = [ev('B', 5, 0, 10), ev('A', 4, 23, 59), ev('A', 5, 12, 0), ev('B', 6, 0, 0), ev('C', 5, 1, 0)];
    const data = await build(timeline, ['A', 'B'], '2026-03-05', '2026-03-05');
    expect(data.events.map((p) => p.event.aparty)).toEqual(['B', 'A']);
    expect(data.tracks.map((t) => [t.number, t.color])).toEqual([['A', '#2563eb'], ['B', '#dc2626']]);
    // Removing A recolours B by its new position.
    expect((await build(timeline, ['B'])).tracks[0].color).toBe('#2563eb');
    const all = await build(timeline, ['A', 'B']);
    expect(all.events.map((p) => p.time)).toEqual([...all.events.map((p) => p.time)].sort((x, y) => x - y));
    expect(markerColor(all.events[0], true)).toBe('#2563eb');
    expect(markerColor({ ...all.events[0], event: { ...all.events[0].event, usageType: 'SMSMT' } }, true)).toBe('#7c3aed');
    expect(markerColor({ ...all.events[0], event: { ...all.events[0].event, usageType: 'moc' } }, true)).toBe('#6b7280');
  });

  it('cuts names joined from many numbers to 200 bytes after the file-safe rule', () => {
    const numbers = Array.from({ length: 30 }, (_, i) => `88017112233${String(i).padStart(2, '0')}`);
    const name = dataFileName('CDR_Movement_Map_', numbers.join('_'), '_2026-03-07.png');
    expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(200);
    expect(name).toMatch(/^CDR_Movement_Map_8801711223300_8801711223301_[0-9_]+_2026-03-07\.png$/);
    expect(dataFileName('x_', 'a/b c', '.kml')).toBe('x_a_b_c.kml');
    expect(cutToBytes('ঢাকা', 7)).toBe('ঢা');
  });
});

describe('movementEmptyText', () => {
  it.each([
    [false, 0, 0, 'নম্বর যোগ করুন এবং CDR ডেটা আপলোড করুন।'],
    [false, 0, 3, 'নম্বর যোগ করুন।'],
    [false, 1, 3, 'নির্বাচিত নম্বর ও তারিখের জন্য কোন পয়েন্ট নেই। Tower Database চেক করুন।'],
    [true, 1, 3, 'Analyzing...'],
  ])('running %s, %i numbers, %i CDR files: %s', (running, numbers, files, text) => expect(movementEmptyText(running, numbers, files)).toBe(text));
});

describe('the date fields without a bound', () => {
  it('show the first and last local days of the records, whatever their order; nothing dated gives none', async () => {
    const timeline = [ev('A', 20, 23, 50), ev('B', 5, 0, 10), ev('A', 12, 12, 0), ev('C', 9, 9, 0, { timestamp: new Date(NaN) })];
    expect(timelineDayRange(timeline)).toEqual({ first: '2026-03-05', last: '2026-03-20' });
    expect(timelineDayRange([])).toBeNull();
    expect(timelineDayRange([ev('C', 9, 9, 0, { timestamp: new Date(NaN) })])).toBeNull();
    // Those days as bounds keep every event: showing them changes nothing.
    const all = await build(timeline.slice(0, 3), ['A', 'B']);
    const bounded = await build(timeline.slice(0, 3), ['A', 'B'], '2026-03-05', '2026-03-20');
    expect(bounded.events.map((p) => p.event.id)).toEqual(all.events.map((p) => p.event.id));
    expect(all.events).toHaveLength(3);
  });
});

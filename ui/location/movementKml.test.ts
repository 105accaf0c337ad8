// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { writeKml } from '../maps';
import { buildMovementData, indexTimeline, movementKmlContent, type MovementEvent } from './movementMap';
import { travelKmlContent, type TowerStop } from './towerTravel';

const stop = (sequence: number, lacCellId: string, address: string | undefined, lat?: number, lng?: number): TowerStop => ({
  sequence, lacCellId, address, lat, lng, arrivalTime: new Date(0), departureTime: new Date(0), durationMinutes: 0,
  usageTypes: ['MOC'], recordCount: 1, sourceFiles: ['d.xlsx'], records: [],
});

const kmlOf = (c: { name: string; paths: Parameters<typeof writeKml>[1] }) => writeKml(c.name, c.paths);

describe('KML of movement paths', () => {
  it('numbers the mapped stops of a travel path among themselves, each with its own address', () => {
    const text = kmlOf(travelKmlContent([stop(1, '1-A', 'Haat "East"', 23.8, 90.4), stop(2, '1-B', 'nowhere'), stop(3, '1-C', 'Port', 22.3, 91.8)], '8801711223344'));
    expect(text.split('\n')).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<kml xmlns="http://www.opengis.net/kml/2.2">',
      '  <Document>',
      '    <name>8801711223344</name>',
      '    <Style id="path0"><LineStyle><color>ffeb6325</color><width>4</width></LineStyle></Style>',
      '    <Placemark><name>8801711223344</name><styleUrl>#path0</styleUrl>',
      '      <LineString><coordinates>90.4,23.8,0 91.8,22.3,0</coordinates></LineString>',
      '    </Placemark>',
      '    <Placemark><name>#1 1-A</name><description>Haat &quot;East&quot;</description>',
      '      <Point><coordinates>90.4,23.8,0</coordinates></Point>',
      '    </Placemark>',
      '    <Placemark><name>#2 1-C</name><description>Port</description>',
      '      <Point><coordinates>91.8,22.3,0</coordinates></Point>',
      '    </Placemark>',
      '  </Document>',
      '</kml>',
    ]);
    expect(travelKmlContent([], '').name).toBe('LAC_Tower_Travel');
  });

  it('writes one coloured path per chosen number, then its points', async () => {
    const ev = (aparty: string, mi: number, locationId: string): MovementEvent => ({
      id: `${aparty}${mi}`, timestamp: new Date(2026, 2, 5, 10, mi), aparty, usageType: 'MOC', locationId, address: `at ${locationId}`, latitude: 23 + mi / 100, longitude: 90,
    });
    const data = await buildMovementData(await indexTimeline([ev('A', 1, '1-1'), ev('B', 2, '2-2'), ev('A', 3, '1-3')]), { numbers: ['A', 'B'], startDate: '', endDate: '' }, () => undefined);
    const doc = new DOMParser().parseFromString(kmlOf(movementKmlContent(data, ['A', 'B'])), 'application/xml');
    expect(doc.querySelector('Document > name')?.textContent).toBe('A_B');
    expect([...doc.querySelectorAll('Style LineStyle color')].map((c) => c.textContent)).toEqual(['ffeb6325', 'ff2626dc']);
    expect([...doc.querySelectorAll('Placemark > name')].map((n) => n.textContent)).toEqual(['A', '#1 1-1', '#2 1-3', 'B', '#1 2-2']);
    expect(movementKmlContent(data, []).name).toBe('CDR_Movement');
  });
});

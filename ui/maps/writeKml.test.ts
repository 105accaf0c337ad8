// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { escapeXmlText, kmlColor, writeKml } from './writeKml';

const parse = (text: string) => {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  return doc;
};

describe('writeKml', () => {
  it.each([
    ['#2563eb', 'ffeb6325'],
    ['#dc2626', 'ff2626dc'],
    ['#16a34a', 'ff4aa316'],
    ['#ABC', 'ffccbbaa'],
  ])('writes the path colour %s as %s', (color, kml) => {
    expect(kmlColor(color)).toBe(kml);
  });

  it('lays out styles, the line and numbered points, with the address quote as an entity', () => {
    const text = writeKml('01711223344', [
      {
        name: '01711223344',
        color: '#2563eb',
        points: [
          { lat: 23.81, lng: 90.41, locationId: '1200-14845', address: 'Kumarpara "Haat", Dhaka' },
          { lat: 22.35, lng: 91.78, locationId: '1203-10001' },
        ],
      },
    ]);
    expect(text.split('\n')).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<kml xmlns="http://www.opengis.net/kml/2.2">',
      '  <Document>',
      '    <name>01711223344</name>',
      '    <Style id="path0"><LineStyle><color>ffeb6325</color><width>4</width></LineStyle></Style>',
      '    <Placemark><name>01711223344</name><styleUrl>#path0</styleUrl>',
      '      <LineString><coordinates>90.41,23.81,0 91.78,22.35,0</coordinates></LineString>',
      '    </Placemark>',
      '    <Placemark><name>#1 1200-14845</name><description>Kumarpara &quot;Haat&quot;, Dhaka</description>',
      '      <Point><coordinates>90.41,23.81,0</coordinates></Point>',
      '    </Placemark>',
      '    <Placemark><name>#2 1203-10001</name><description></description>',
      '      <Point><coordinates>91.78,22.35,0</coordinates></Point>',
      '    </Placemark>',
      '  </Document>',
      '</kml>',
    ]);
    const doc = parse(text);
    expect(doc.getElementsByTagName('description')[0].textContent).toBe('Kumarpara "Haat", Dhaka');
  });

  it('escapes every text it writes and drops characters XML forbids, so the document still parses', () => {
    const nasty = 'A<b> & "c" \'d\'\u0001\u0008\uFFFF\uD800e';
    const text = writeKml(nasty, [{ name: nasty, color: '#dc2626', points: [{ lat: 1, lng: 2, locationId: nasty, address: nasty }] }]);
    const doc = parse(text);
    const clean = 'A<b> & "c" \'d\'e';
    expect(doc.getElementsByTagName('name')[0].textContent).toBe(clean);
    expect(doc.getElementsByTagName('name')[1].textContent).toBe(clean);
    expect(doc.getElementsByTagName('name')[2].textContent).toBe(`#1 ${clean}`);
    expect(doc.getElementsByTagName('description')[0].textContent).toBe(clean);
    expect(escapeXmlText('<&>"\'')).toBe('&lt;&amp;&gt;&quot;&apos;');
  });
});

// KML 2.2 of one or more paths with their numbered points, for Google Earth.
import { downloadBlob } from '../base/exportUtils';
import type { MapPoint } from './mapTypes';

export interface KmlPoint extends MapPoint {
  /** Location id written after the point's number ("#3 1200-14845"). */
  locationId: string;
  /** Address, written as the point's description. */
  address?: string;
}

export interface KmlPath {
  name: string;
  /** "#rrggbb". */
  color: string;
  points: KmlPoint[];
}

export const KML_MIME = 'application/vnd.google-earth.kml+xml';

// Characters XML 1.0 does not allow at all (controls other than tab, line
// feed and carriage return, lone surrogates, U+FFFE and U+FFFF).
const FORBIDDEN_XML = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;

/** Any text as XML character data: forbidden characters dropped, markup characters as entities. */
export function escapeXmlText(value: unknown): string {
  const text = value === undefined || value === null ? '' : String(value);
  return text
    .replace(FORBIDDEN_XML, '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;');
}

/** "#2563eb" as KML's aabbggrr with full opacity: "ffeb6325". */
export function kmlColor(color: string): string {
  let hex = color.trim().replace(/^#/, '').toLowerCase();
  if (/^[0-9a-f]{3}$/.test(hex)) hex = hex.split('').map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}$/.test(hex)) hex = '000000';
  return 'ff' + hex.slice(4, 6) + hex.slice(2, 4) + hex.slice(0, 2);
}

const triple = (p: MapPoint) => `${p.lng},${p.lat},0`;

/** The KML text: a line style and a line per path, then that path's points numbered from 1. */
export function writeKml(documentName: string, paths: readonly KmlPath[]): string {
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<kml xmlns="http://www.opengis.net/kml/2.2">',
    '  <Document>',
    `    <name>${escapeXmlText(documentName)}</name>`,
  ];
  paths.forEach((path, i) => {
    lines.push(`    <Style id="path${i}"><LineStyle><color>${kmlColor(path.color)}</color><width>4</width></LineStyle></Style>`);
    lines.push(`    <Placemark><name>${escapeXmlText(path.name)}</name><styleUrl>#path${i}</styleUrl>`);
    lines.push(`      <LineString><coordinates>${path.points.map(triple).join(' ')}</coordinates></LineString>`);
    lines.push('    </Placemark>');
    path.points.forEach((p, k) => {
      lines.push(
        `    <Placemark><name>${escapeXmlText(`#${k + 1} ${p.locationId}`)}</name><description>${escapeXmlText(p.address ?? '')}</description>`,
      );
      lines.push(`      <Point><coordinates>${triple(p)}</coordinates></Point>`);
      lines.push('    </Placemark>');
    });
  });
  lines.push('  </Document>', '</kml>');
  return lines.join('\n');
}

export function downloadKml(fileName: string, kml: string): void {
  downloadBlob(new Blob([kml], { type: KML_MIME }), fileName);
}

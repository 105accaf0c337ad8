// Tower activity: records, parties, hours and first and last use per cell.
import type { CdrRecord } from '../../cdrRecord';
import { text, isNa, emptyHours, durationOf, widen, toDate, type Prepared, type HourBucket } from './shared';
import type { CellTowerActivity } from '../../analytics/towerActivity';
export type { CellTowerActivity };

export function computeTowerActivity(p: Prepared): CellTowerActivity[] {
  const groups = new Map<string, CellTowerActivity & { span: { first: number; last: number } }>();
  const { records, times, hours } = p;
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const lac = text(r.LACSTARTA);
    const ci = text(r.CISTARTA);
    if (lac.trim() === '' || ci.trim() === '') continue;
    const id = p.cellIds[i];
    let g = groups.get(id);
    if (!g) {
      g = {
        id, lac, cid: ci, address: text(r.ADDRESS) || null, recordCount: 0, totalCallDuration: 0,
        uniqueAParties: new Set(), uniqueBParties: new Set(), hourlyBreakdown: emptyHours(),
        associatedRecords: [], firstSeen: null, lastSeen: null, latitude: r.latitude, longitude: r.longitude,
        span: { first: NaN, last: NaN },
      };
      groups.set(id, g);
    }
    const d = durationOf(r);
    g.recordCount++;
    g.totalCallDuration += d;
    if (text(r.APARTY) !== '') g.uniqueAParties.add(r.APARTY);
    if (text(r.BPARTY) !== '') g.uniqueBParties.add(r.BPARTY);
    g.associatedRecords.push(r);
    if (hours[i] >= 0) {
      const b = g.hourlyBreakdown[hours[i]];
      b.callCount++;
      b.totalDuration += d;
      widen(g.span, times[i]);
    }
    const address = text(r.ADDRESS);
    if (r.derivedLocationSource === 'towerDB' && address !== 'N/A (from Tower DB)') {
      g.address = address;
      g.latitude = r.latitude;
      g.longitude = r.longitude;
    } else if (address.trim() !== '' && (!g.address || g.address.trim() === '' || isNa(g.address.trim()))) {
      g.address = address;
    }
  }
  const out: CellTowerActivity[] = [];
  for (const g of groups.values()) {
    const { span, ...rest } = g;
    out.push({ ...rest, firstSeen: toDate(span.first), lastSeen: toDate(span.last) });
  }
  return out.sort((x, y) => y.recordCount - x.recordCount);
}

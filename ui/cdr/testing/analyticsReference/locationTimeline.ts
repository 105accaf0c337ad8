// Location timeline: where each A party was, call by call, with tower placement.
import type { CdrRecord } from '../../cdrRecord';
import { enrichCdrRecordFromTowerDb, type TowerLookup } from '../../towerEnrichment';
import { text, round2, byText, type Prepared } from './shared';
import type { LocationTimelineEntry } from '../../analytics/locationTimeline';
export type { LocationTimelineEntry };

const hasFix = (r: CdrRecord) =>
  typeof r.latitude === 'number' && typeof r.longitude === 'number' &&
  !Number.isNaN(r.latitude) && !Number.isNaN(r.longitude) && r.latitude !== 0 && r.longitude !== 0;

export function computeLocationTimeline(p: Prepared, lookup: TowerLookup, towerCount: number): LocationTimelineEntry[] {
  const { records, times, byTime } = p;
  // Time order inside each A party, A parties in text order: grouping, not a million-record string sort.
  const byParty = new Map<string, number[]>();
  for (let j = 0; j < byTime.length; j++) {
    const i = byTime[j];
    if (Number.isNaN(times[i])) continue;
    const r = records[i];
    if (text(r.APARTY).trim() === '' || text(r.LACSTARTA).trim() === '' || text(r.CISTARTA).trim() === '') continue;
    let list = byParty.get(r.APARTY);
    if (!list) {
      list = [];
      byParty.set(r.APARTY, list);
    }
    list.push(i);
  }
  const out: LocationTimelineEntry[] = [];
  for (const party of [...byParty.keys()].sort(byText)) {
    const list = byParty.get(party)!;
    for (let k = 0; k < list.length; k++) {
      const i = list[k];
      const base = records[i];
      const r = hasFix(base) ? base : enrichCdrRecordFromTowerDb(base, lookup, towerCount);
      const locationId = r === base ? p.cellIds[i] : `${text(r.LACSTARTA)}-${text(r.CISTARTA)}`;
      let minutes = 1;
      if (k + 1 < list.length) {
        // Same cell compared field by field: no second id text per record.
        const next = records[list[k + 1]];
        if (text(next.LACSTARTA) === text(r.LACSTARTA) && text(next.CISTARTA) === text(r.CISTARTA)) {
          minutes = (times[list[k + 1]] - times[i]) / 60_000;
        }
      }
      out.push({
        id: r.id,
        timestamp: new Date(times[i]),
        aparty: r.APARTY,
        bparty: r.BPARTY,
        usageType: r.USAGE_TYPE,
        locationId,
        address: text(r.ADDRESS),
        latitude: r.latitude,
        longitude: r.longitude,
        durationApproximationMinutes: Math.max(1, round2(minutes)),
        sourceFileId: r.sourceFileId,
        fileName: r.fileName,
        derivedLocationSource: r.derivedLocationSource,
      });
    }
  }
  return out;
}

// The LAC walkers as they were, reading every record object: the tests'
// reference for the walks that read the store's columns instead.
import { endOfLocalDay, startOfLocalDay } from '../../base/dayBounds';
import type { LacRecord } from '../lacRecord';
import { recordTime } from '../lacTime';
import { inSlot, slotRange, type TimeCluster, type TimeFilterOptions } from '../timeFilter';

/** The time-based filter's clusters, record by record. */
export function referenceTimeClusters(records: readonly LacRecord[], o: TimeFilterOptions): TimeCluster[] {
  const from = startOfLocalDay(o.dateFrom);
  const to = endOfLocalDay(o.dateTo);
  const range = slotRange(o.slot, o.customStart, o.customEnd);
  const byNumber = new Map<string, TimeCluster>();
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    if (o.lac && r.LAC !== o.lac) continue;
    if (o.cellId && r.CELL_ID !== o.cellId) continue;
    const t = recordTime(r.DATE_TIME);
    if (!(t >= from && t <= to)) continue;
    const d = new Date(t);
    if (!inSlot(d.getHours() * 60 + d.getMinutes(), range)) continue;
    const msisdn = r.MSISDN ? r.MSISDN.trim() : '';
    if (!msisdn) continue;
    let c = byNumber.get(msisdn);
    if (!c) {
      c = {
        msisdn, recordCount: 0, firstSeen: d, lastSeen: d, associatedLACs: new Set(), associatedCellIDs: new Set(),
        associatedIMEIs: new Set(),
        // No prototype: a usage type is imported text and may be any word.
        usageTypesSummary: Object.create(null) as Record<string, number>,
      };
      byNumber.set(msisdn, c);
    }
    c.recordCount++;
    if (t < c.firstSeen.getTime()) c.firstSeen = d;
    if (t > c.lastSeen.getTime()) c.lastSeen = d;
    if (r.LAC) c.associatedLACs.add(r.LAC);
    if (r.CELL_ID) c.associatedCellIDs.add(r.CELL_ID);
    if (r.IMEI && r.IMEI.trim()) c.associatedIMEIs.add(r.IMEI.trim());
    if (r.USAGE_TYPE) c.usageTypesSummary[r.USAGE_TYPE] = (c.usageTypesSummary[r.USAGE_TYPE] ?? 0) + 1;
  }
  return [...byNumber.values()].filter((c) => c.recordCount >= o.minCount);
}


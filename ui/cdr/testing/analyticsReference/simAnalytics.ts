// SIMs: per IMSI (or A party when there is none), the devices it sat in and its IMEI changes.
import type { CdrRecord } from '../../cdrRecord';
import { text, widen, toDate, cleanImei, type Prepared } from './shared';
import type { ImeiChangeEvent, SimCardAnalyticsEntry } from '../../analytics/simAnalytics';
export type { ImeiChangeEvent, SimCardAnalyticsEntry };

export function computeSims(p: Prepared): SimCardAnalyticsEntry[] {
  const { records, times, byTime } = p;
  interface Acc {
    entry: SimCardAnalyticsEntry;
    span: { first: number; last: number };
    imeis: Map<string, { imei: string; count: number; span: { first: number; last: number } }>;
    lastImei: string | null;
  }
  const groups = new Map<string, Acc>();
  const simOf = (r: CdrRecord): [string, 'IMSI' | 'APARTY'] | null => {
    const imsi = text(r.IMSI).trim();
    if (imsi) return [imsi, 'IMSI'];
    const a = text(r.APARTY).trim();
    return a ? [a, 'APARTY'] : null;
  };
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const sim = simOf(r);
    if (!sim) continue;
    let g = groups.get(sim[0]);
    if (!g) {
      g = {
        entry: {
          simIdentifier: sim[0], type: sim[1], recordCount: 0, associatedImeis: [], imeiChangeHistory: [],
          firstSeenOverall: null, lastSeenOverall: null,
        },
        span: { first: NaN, last: NaN }, imeis: new Map(), lastImei: null,
      };
      groups.set(sim[0], g);
    }
    g.entry.recordCount++;
    widen(g.span, times[i]);
    const imei = cleanImei(r);
    if (imei) {
      let e = g.imeis.get(imei);
      if (!e) {
        e = { imei, count: 0, span: { first: NaN, last: NaN } };
        g.imeis.set(imei, e);
      }
      e.count++;
      widen(e.span, times[i]);
    }
  }
  for (let j = 0; j < byTime.length; j++) {
    const i = byTime[j];
    if (Number.isNaN(times[i])) continue;
    const r = records[i];
    const imei = cleanImei(r);
    if (!imei) continue;
    const sim = simOf(r);
    if (!sim) continue;
    const g = groups.get(sim[0])!;
    if (g.lastImei !== null && imei !== g.lastImei) {
      g.entry.imeiChangeHistory.push({ timestamp: new Date(times[i]), previousImei: g.lastImei, newImei: imei, recordId: r.id });
    }
    g.lastImei = imei;
  }
  const out: SimCardAnalyticsEntry[] = [];
  for (const g of groups.values()) {
    const e = g.entry;
    e.firstSeenOverall = toDate(g.span.first);
    e.lastSeenOverall = toDate(g.span.last);
    e.associatedImeis = [...g.imeis.values()]
      .map(({ span, ...rest }) => ({ ...rest, firstSeen: toDate(span.first), lastSeen: toDate(span.last) }))
      .sort((x, y) => y.count - x.count);
    out.push(e);
  }
  return out.sort(
    (x, y) =>
      y.imeiChangeHistory.length - x.imeiChangeHistory.length ||
      y.associatedImeis.length - x.associatedImeis.length ||
      y.recordCount - x.recordCount,
  );
}

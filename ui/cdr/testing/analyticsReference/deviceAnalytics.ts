// Devices: per IMEI, the SIMs it carried, whom it contacted, when, and its SIM changes.
import { text, emptyHours, durationOf, widen, toDate, dayText, cleanImei, type Prepared, type HourBucket } from './shared';
import type { SimChangeEvent, DeviceAnalyticsEntry } from '../../analytics/deviceAnalytics';
export type { SimChangeEvent, DeviceAnalyticsEntry };

export function computeDevices(p: Prepared): DeviceAnalyticsEntry[] {
  const { records, times, hours, days, byTime } = p;
  interface Acc {
    entry: DeviceAnalyticsEntry;
    span: { first: number; last: number };
    sims: Map<string, { simIdentifier: string; type: 'IMSI' | 'APARTY'; count: number; span: { first: number; last: number } }>;
    parties: Map<string, { partyNumber: string; count: number; viaSims: string[] }>;
    days: Set<number>;
    lastSim: string | null;
  }
  const groups = new Map<string, Acc>();
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const imei = cleanImei(r);
    if (!imei) continue;
    let g = groups.get(imei);
    if (!g) {
      g = {
        entry: {
          imei, recordCount: 0, associatedSims: [], contactedParties: [], hourlyBreakdown: emptyHours(),
          firstSeen: null, lastSeen: null, usageDates: [], simChangeHistory: [],
        },
        span: { first: NaN, last: NaN }, sims: new Map(), parties: new Map(), days: new Set(), lastSim: null,
      };
      groups.set(imei, g);
    }
    g.entry.recordCount++;
    const t = times[i];
    if (hours[i] >= 0) {
      g.days.add(days[i]);
      const b = g.entry.hourlyBreakdown[hours[i]];
      b.callCount++;
      b.totalDuration += durationOf(r);
      widen(g.span, t);
    }
    const imsi = text(r.IMSI);
    const hasImsi = imsi.trim() !== '';
    const sim = hasImsi ? imsi : text(r.APARTY);
    let s = g.sims.get(sim);
    if (!s) {
      s = { simIdentifier: sim, type: hasImsi ? 'IMSI' : 'APARTY', count: 0, span: { first: NaN, last: NaN } };
      g.sims.set(sim, s);
    }
    s.count++;
    widen(s.span, t);
    if (text(r.APARTY) !== '' && text(r.BPARTY) !== '' && r.IMEI === imei) {
      let party = g.parties.get(r.BPARTY);
      if (!party) {
        party = { partyNumber: r.BPARTY, count: 0, viaSims: [] };
        g.parties.set(r.BPARTY, party);
      }
      party.count++;
      if (!party.viaSims.includes(sim)) party.viaSims.push(sim);
    }
  }
  // SIM changes walk each device's records in time order.
  for (let j = 0; j < byTime.length; j++) {
    const i = byTime[j];
    if (Number.isNaN(times[i])) continue;
    const r = records[i];
    const imei = cleanImei(r);
    if (!imei) continue;
    const g = groups.get(imei)!;
    const sim = text(r.IMSI).trim() || text(r.APARTY).trim();
    if (!sim) continue;
    if (g.lastSim !== null && sim !== g.lastSim) {
      g.entry.simChangeHistory.push({ timestamp: new Date(times[i]), previousSim: g.lastSim, newSim: sim });
    }
    g.lastSim = sim;
  }
  const out: DeviceAnalyticsEntry[] = [];
  for (const g of groups.values()) {
    const e = g.entry;
    e.firstSeen = toDate(g.span.first);
    e.lastSeen = toDate(g.span.last);
    e.associatedSims = [...g.sims.values()]
      .map(({ span, ...rest }) => ({ ...rest, firstSeen: toDate(span.first), lastSeen: toDate(span.last) }))
      .sort((x, y) => y.count - x.count);
    e.contactedParties = [...g.parties.values()].sort((x, y) => y.count - x.count);
    e.usageDates = [...g.days].sort((x, y) => x - y).map(dayText);
    out.push(e);
  }
  return out.sort((x, y) => y.recordCount - x.recordCount);
}

// Behavioural fingerprints: per number, when and how it communicates.
import type { CdrRecord } from '../../cdrRecord';
import { text, isNa, round2, WEEKDAY_NAMES, durationOf, usageFlagsReader, HOUR_NAMES, type UsageFlags, type Prepared } from './shared';
import { directionality, dominantTimeSlot } from '../../analytics/behavioralFingerprints';
export { directionality, dominantTimeSlot };
import type { Directionality, BehavioralFingerprint } from '../../analytics/behavioralFingerprints';
export type { Directionality, BehavioralFingerprint };

export function computeFingerprints(p: Prepared): BehavioralFingerprint[] {
  const { records, hours, weekdays } = p;
  interface Acc {
    number: string;
    count: number;
    hourly: Int32Array;
    daily: Int32Array;
    calls: number;
    callOut: number;
    durSum: number;
    durCount: number;
    sms: number;
    smsOut: number;
    towers: Map<string, { count: number; address: string }>;
  }
  const byNumber = new Map<string, Acc>();
  const flagsOf = usageFlagsReader();
  const side = (num: string, i: number, r: CdrRecord, f: UsageFlags, isA: boolean, d: number) => {
    let acc = byNumber.get(num);
    if (!acc) {
      acc = {
        number: num, count: 0, hourly: new Int32Array(24), daily: new Int32Array(7),
        calls: 0, callOut: 0, durSum: 0, durCount: 0, sms: 0, smsOut: 0, towers: new Map(),
      };
      byNumber.set(num, acc);
    }
    acc.count++;
    if (hours[i] >= 0) {
      acc.hourly[hours[i]]++;
      acc.daily[weekdays[i]]++;
    }
    if (f.call) {
      acc.calls++;
      if (d >= 0) {
        acc.durSum += d;
        acc.durCount++;
      }
      // The B side of an outgoing record received it.
      if (isA ? f.outCall : !f.outCall && f.inCall) acc.callOut++;
    } else if (f.sms) {
      acc.sms++;
      if (isA ? f.outSms : !f.outSms && f.inSms) acc.smsOut++;
    }
    if (text(r.LACSTARTA) !== '' && text(r.CISTARTA) !== '') {
      const id = p.cellIds[i];
      const address = text(r.ADDRESS);
      const t = acc.towers.get(id);
      if (!t) acc.towers.set(id, { count: 1, address });
      else {
        t.count++;
        const kept = t.address.trim();
        if ((kept === '' || isNa(kept)) && address.trim() !== '' && !isNa(address.trim())) t.address = address;
      }
    }
  };
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const f = flagsOf(text(r.USAGE_TYPE));
    const d = durationOf(r);
    const a = text(r.APARTY).trim();
    const b = text(r.BPARTY).trim();
    if (a) side(a, i, r, f, true, d);
    if (b) side(b, i, r, f, false, d);
  }
  const out: BehavioralFingerprint[] = [];
  for (const acc of byNumber.values()) {
    const topTowers = [...acc.towers.entries()]
      .map(([towerId, t]) => ({ towerId, count: t.count, address: t.address }))
      .sort((x, y) => y.count - x.count)
      .slice(0, 3);
    out.push({
      number: acc.number,
      totalInteractions: acc.count,
      hourlyActivity: HOUR_NAMES.map((name, h) => ({ name, count: acc.hourly[h] })),
      dailyActivity: WEEKDAY_NAMES.map((name, d) => ({ name, count: acc.daily[d] })),
      avgCallDurationSeconds: acc.durCount > 0 ? round2(acc.durSum / acc.durCount) : 0,
      callDirectionality: directionality(acc.callOut, acc.calls),
      smsDirectionality: directionality(acc.smsOut, acc.sms),
      topTowers,
      primaryActivityFocus: acc.calls > 0 ? (acc.sms > 0 ? 'mixed' : 'call') : acc.sms > 0 ? 'sms' : 'n/a',
      dominantTimeSlot: dominantTimeSlot(acc.hourly),
    });
  }
  return out.sort((x, y) => y.totalInteractions - x.totalInteractions);
}

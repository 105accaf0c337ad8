// The VoIP store's derived values: filtered calls, dashboard statistics, call
// graph and per-IP profiles. Pure functions; the provider memoises them.
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { VoipFile, VoipFilterState, VoipRecord } from './voipRecord';
import { searchFields } from '../records/sourceDescription';
import { VOIP_DESCRIPTION } from './voipDescription';
import { fieldsByPlace, joinRowLists, pickRows } from '../records/rowColumns';

// The search reads the description's search fields, the status words shown
// under Direction and the file name; never the record's own keys, so a short
// digit query does not hit every call through its id or row number.
const SEARCHED: ReadonlyArray<keyof VoipRecord> = [...searchFields(VOIP_DESCRIPTION), 'status', 'fileName'];

/** Whether a call holds the lower-cased search text in a searched value. */
export function voipMatches(r: VoipRecord, term: string): boolean {
  return SEARCHED.some((k) => {
    const v = r[k];
    return v != null && String(v).toLowerCase().includes(term);
  });
}

export const minutesOf = (r: VoipRecord): number => (typeof r.durationMinutes === 'number' && Number.isFinite(r.durationMinutes) ? r.durationMinutes : 0);

export function filterVoipRecords(files: readonly VoipFile[], f: VoipFilterState): VoipRecord[] {
  const sel = f.selectedFileIds;
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const term = f.searchTerm.toLowerCase();
  const parts: VoipRecord[][] = [];
  for (const file of files) {
    if (sel.length > 0 && !sel.includes(file.id)) continue;
    const records = file.records;
    // The search reads whole records; the other conditions read fields alone.
    const fields = fieldsByPlace(records);
    const times = new Map<string, number | undefined>();
    const kept: number[] = [];
    for (let i = 0; i < records.length; i++) {
      if (term && !voipMatches(records[i], term)) continue;
      const r = fields(i);
      if (!Number.isNaN(from) || !Number.isNaN(to)) {
        const when = r.timestamp;
        let ms: number | undefined;
        if (when) {
          ms = times.get(when);
          if (ms === undefined && !times.has(when)) {
            ms = parseDate(when)?.getTime();
            if (times.size < 1_000_000) times.set(when, ms);
          }
        }
        if (ms !== undefined && !Number.isNaN(ms)) {
          if (ms < from || ms > to) continue;
        }
      }
      const m = minutesOf(r);
      if (f.minDuration != null && m < f.minDuration) continue;
      if (f.maxDuration != null && m > f.maxDuration) continue;
      kept.push(i);
    }
    parts.push(pickRows(records, kept));
  }
  if (parts.length === 0) return [];
  return joinRowLists(parts) ?? ([] as VoipRecord[]).concat(...parts);
}

export interface NameValue {
  name: string;
  value: number;
}

export interface VoipDashboardStats {
  totalCalls: number;
  totalDurationMinutes: number;
  uniqueIPs: number;
  uniqueSourceNumbers: number;
  uniqueDestinationNumbers: number;
  topSourceNumbers: NameValue[];
  topDestinationNumbers: NameValue[];
  topIPs: NameValue[];
  callTypeDistribution: NameValue[];
}

function bump(map: Map<string, number>, key: string): void {
  map.set(key, (map.get(key) ?? 0) + 1);
}

/** The 10 most frequent values; equal counts keep first-met order (the sort is stable). */
function top10(map: Map<string, number>): NameValue[] {
  return [...map].map(([name, value]) => ({ name, value })).sort((a, b) => b.value - a.value).slice(0, 10);
}

export function computeVoipDashboardStats(records: readonly VoipRecord[]): VoipDashboardStats {
  const sources = new Map<string, number>();
  const destinations = new Map<string, number>();
  const ips = new Map<string, number>();
  const types = new Map<string, number>();
  let minutes = 0;
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    bump(sources, r.sourcePhoneNumber);
    if (r.destinationPhoneNumber !== '') bump(destinations, r.destinationPhoneNumber);
    // An absent IP counts as one value of its own.
    bump(ips, r.ipAddress ?? '');
    bump(types, r.callType);
    minutes += minutesOf(r);
  }
  return {
    totalCalls: records.length,
    totalDurationMinutes: minutes,
    uniqueIPs: ips.size,
    uniqueSourceNumbers: sources.size,
    uniqueDestinationNumbers: destinations.size,
    topSourceNumbers: top10(sources),
    topDestinationNumbers: top10(destinations),
    topIPs: top10(ips),
    callTypeDistribution: top10(types),
  };
}

export interface VoipGraphData {
  nodes: Array<{ data: { id: string; label: string; type: 'phoneNumber'; callCount: number } }>;
  edges: Array<{ data: { id: string; source: string; target: string; callCount: number } }>;
}

export function buildVoipGraphData(records: readonly VoipRecord[]): VoipGraphData {
  const nodes = new Map<string, VoipGraphData['nodes'][number]>();
  const edges = new Map<string, VoipGraphData['edges'][number]>();
  const node = (n: string) => {
    let v = nodes.get(n);
    if (!v) nodes.set(n, (v = { data: { id: n, label: n, type: 'phoneNumber', callCount: 0 } }));
    v.data.callCount++;
  };
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    node(r.sourcePhoneNumber);
    // A call without another party (a missed call's status) draws no link.
    if (r.destinationPhoneNumber === '') continue;
    node(r.destinationPhoneNumber);
    // A link runs from the caller to the called: an incoming call from the other party to the subscriber.
    const [from, to] = r.direction === 'Incoming'
      ? [r.destinationPhoneNumber, r.sourcePhoneNumber]
      : [r.sourcePhoneNumber, r.destinationPhoneNumber];
    const id = `${from}->${to}`;
    let e = edges.get(id);
    if (!e) edges.set(id, (e = { data: { id, source: from, target: to, callCount: 0 } }));
    e.data.callCount++;
  }
  return { nodes: [...nodes.values()], edges: [...edges.values()] };
}

export interface VoipIpProfile {
  ipAddress: string;
  totalCalls: number;
  totalDurationMinutes: number;
  associatedNumbers: Set<string>;
  records: VoipRecord[];
}

export function buildVoipIpProfiles(records: readonly VoipRecord[]): Map<string, VoipIpProfile> {
  const profiles = new Map<string, VoipIpProfile>();
  // Each profile's calls by place, made into its list at the end: a store kept as columns holds no call for them.
  const places = new Map<VoipIpProfile, number[]>();
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    if (!r.ipAddress) continue;
    let p = profiles.get(r.ipAddress);
    if (!p) {
      profiles.set(r.ipAddress, (p = { ipAddress: r.ipAddress, totalCalls: 0, totalDurationMinutes: 0, associatedNumbers: new Set(), records: [] }));
      places.set(p, []);
    }
    p.totalCalls++;
    p.totalDurationMinutes += minutesOf(r);
    p.associatedNumbers.add(r.sourcePhoneNumber);
    if (r.destinationPhoneNumber !== '') p.associatedNumbers.add(r.destinationPhoneNumber);
    places.get(p)!.push(i);
  }
  for (const [p, rows] of places) p.records = pickRows(records, rows);
  return profiles;
}

/** The direction as shown: the status words of a call without another party, else the direction. */
export const directionText = (r: Pick<VoipRecord, 'direction' | 'status'>): string => r.status ?? r.direction;

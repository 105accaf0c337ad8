// The CDR store's derived analyses: inter-CDR links, tower activity, device
// and SIM maps with their change histories, conversation chains, the
// location timeline and behavioural fingerprints. Pure functions; the store
// runs them once per change of files, filter or tower list.
//
// Scaling: every analysis is a pass over the filtered records through
// indexes built once per recomputation (by number, IMEI, SIM, tower, pair),
// times come parsed with the filtered list, and one stable time order is
// shared by the analyses that need it.
import type { CdrRecord } from './cdrRecord';
import { recordValidity, type CdrFile } from './cdrFilters';
import { enrichCdrRecordFromTowerDb, type TowerLookup } from './towerEnrichment';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from './usageTypes';
import { runToEnd, type Steps } from './slicedWork';

// ---------- shapes ----------

export interface InterCdrLinkFile {
  fileId: string;
  fileName: string;
  sourceName: string;
  asAPartyCount: number;
  asBPartyCount: number;
  records: CdrRecord[];
}

export interface CommonNumberDetail {
  fileId: string;
  fileName: string;
  sourceName: string;
  contactedBParties: string[];
  callingAParties: string[];
  associatedLACs: string[];
  associatedCellIds: string[];
  associatedIMEIs: string[];
  associatedAddresses: string[];
  recordCountInFile: number;
}

export interface InterCdrLink {
  number: string;
  files: InterCdrLinkFile[];
  totalOccurrences: number;
  isCommonAcrossAllSelectedFiles: boolean;
  commonNumberDetails?: CommonNumberDetail[];
}

export interface HourBucket {
  hour: number;
  name: string;
  callCount: number;
  totalDuration: number;
}

export interface CellTowerActivity {
  id: string;
  lac: string;
  cid: string;
  address: string | null;
  recordCount: number;
  totalCallDuration: number;
  uniqueAParties: Set<string>;
  uniqueBParties: Set<string>;
  hourlyBreakdown: HourBucket[];
  associatedRecords: CdrRecord[];
  firstSeen: Date | null;
  lastSeen: Date | null;
  latitude?: number;
  longitude?: number;
}

export interface SimChangeEvent {
  timestamp: Date;
  previousSim: string;
  newSim: string;
}

export interface DeviceAnalyticsEntry {
  imei: string;
  recordCount: number;
  associatedSims: Array<{ simIdentifier: string; type: 'IMSI' | 'APARTY'; count: number; firstSeen: Date | null; lastSeen: Date | null }>;
  contactedParties: Array<{ partyNumber: string; count: number; viaSims: string[] }>;
  hourlyBreakdown: HourBucket[];
  firstSeen: Date | null;
  lastSeen: Date | null;
  /** Local calendar days yyyy-mm-dd, ascending. */
  usageDates: string[];
  simChangeHistory: SimChangeEvent[];
}

export interface ImeiChangeEvent {
  timestamp: Date;
  previousImei: string;
  newImei: string;
  recordId: string;
}

export interface SimCardAnalyticsEntry {
  simIdentifier: string;
  type: 'IMSI' | 'APARTY';
  recordCount: number;
  associatedImeis: Array<{ imei: string; count: number; firstSeen: Date | null; lastSeen: Date | null }>;
  imeiChangeHistory: ImeiChangeEvent[];
  firstSeenOverall: Date | null;
  lastSeenOverall: Date | null;
}

export interface ChainCall {
  id: string;
  caller: string;
  receiver: string;
  timestamp: Date;
  duration: number;
  usageType: string;
  networkType: string;
  address: string;
  originalRecord: CdrRecord;
  timeGapToNextCall?: number;
}

export interface ConversationChain {
  id: string;
  calls: ChainCall[];
  participants: string[];
  startTime: Date;
  endTime: Date;
  totalChainDuration: number;
  overallTimespan: number;
  depth: number;
}

export interface LocationTimelineEntry {
  id: string;
  timestamp: Date;
  aparty: string;
  bparty: string;
  usageType: string;
  locationId: string;
  address: string;
  latitude?: number;
  longitude?: number;
  durationApproximationMinutes: number;
  sourceFileId: string;
  fileName: string;
  derivedLocationSource?: string;
}

export interface BehavioralFingerprint {
  number: string;
  totalInteractions: number;
  hourlyActivity: Array<{ name: string; count: number }>;
  dailyActivity: Array<{ name: string; count: number }>;
  avgCallDurationSeconds: number;
  callDirectionality: Directionality;
  smsDirectionality: Directionality;
  topTowers: Array<{ towerId: string; count: number; address: string }>;
  primaryActivityFocus: 'call' | 'sms' | 'mixed' | 'n/a';
  dominantTimeSlot: 'morning' | 'afternoon' | 'evening' | 'night' | 'varied' | 'n/a';
}

export type Directionality = 'outgoing' | 'incoming' | 'balanced' | 'n/a';

export interface CdrDerivedAnalytics {
  linkAnalysisResults: InterCdrLink[];
  cellTowerAnalytics: CellTowerActivity[];
  deviceAnalyticsData: DeviceAnalyticsEntry[];
  simCardAnalytics: SimCardAnalyticsEntry[];
  conversationChainAnalytics: ConversationChain[];
  locationTimelineData: LocationTimelineEntry[];
  behavioralFingerprints: BehavioralFingerprint[];
}

export const CHAIN_MAX_GAP_MINUTES = 60;
export const CHAIN_MIN_CALLS = 2;

// ---------- shared pieces ----------

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const isNa = (t: string) => t.length === 3 && t.toLowerCase() === 'n/a';
const round2 = (x: number) => Math.round(x * 100) / 100;
const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));
export const HOUR_NAMES = Array.from({ length: 24 }, (_, h) => `${pad2(h)}:00`);
const WEEKDAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

function emptyHours(): HourBucket[] {
  return HOUR_NAMES.map((name, hour) => ({ hour, name, callCount: 0, totalDuration: 0 }));
}

/** Leading integer of CALL_DURATION, 0 when there is none. */
function durationOf(r: CdrRecord): number {
  const d = parseInt(text(r.CALL_DURATION), 10);
  return Number.isNaN(d) ? 0 : d;
}

const uuid = (): string =>
  typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `chain-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;

interface UsageFlags {
  outCall: boolean;
  inCall: boolean;
  outSms: boolean;
  inSms: boolean;
  call: boolean;
  sms: boolean;
}

/** Usage predicates per distinct USAGE_TYPE text: a million records use a handful of them. */
function usageFlagsReader(): (usage: string) => UsageFlags {
  const cache = new Map<string, UsageFlags>();
  return (usage) => {
    let f = cache.get(usage);
    if (!f) {
      f = {
        outCall: isOutgoingCall(usage),
        inCall: isIncomingCall(usage),
        outSms: isOutgoingSMS(usage),
        inSms: isIncomingSMS(usage),
        call: isCallUsage(usage),
        sms: isSMSUsage(usage),
      };
      cache.set(usage, f);
    }
    return f;
  };
}

/** Per-record facts of one recomputation: local hour and weekday, and a stable time order. */
interface Prepared {
  records: CdrRecord[];
  times: Float64Array;
  hours: Int8Array;
  weekdays: Int8Array;
  /** Local calendar day as yyyymmdd, 0 when the time is unreadable. */
  days: Int32Array;
  /** "<LACSTARTA>-<CISTARTA>" as written, built once for every analysis that groups by cell. */
  cellIds: string[];
  /** Indexes of `records` in time order, unreadable times first, ties in list order. */
  byTime: Int32Array;
}

function prepare(records: CdrRecord[], times: Float64Array): Prepared {
  const n = records.length;
  const hours = new Int8Array(n).fill(-1);
  const weekdays = new Int8Array(n).fill(-1);
  const days = new Int32Array(n);
  const cellIds = new Array<string>(n);
  const d = new Date(0);
  for (let i = 0; i < n; i++) {
    cellIds[i] = `${text(records[i].LACSTARTA)}-${text(records[i].CISTARTA)}`;
    const t = times[i];
    if (Number.isNaN(t)) continue;
    d.setTime(t);
    hours[i] = d.getHours();
    weekdays[i] = d.getDay();
    days[i] = d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
  }
  return { records, times, hours, weekdays, days, cellIds, byTime: runToEnd(timeOrderSteps(times)) };
}

const RUN = 32;

/**
 * Indexes in time order, unreadable times first, ties in list order: a
 * bottom-up merge sort on typed arrays that can stop after any stretch of
 * work, so a million records never hold the window in one sort call.
 */
export function* timeOrderSteps(times: ArrayLike<number>): Steps<Int32Array> {
  const n = times.length;
  const key = new Float64Array(n);
  let a = new Int32Array(n);
  let b = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    key[i] = Number.isNaN(times[i]) ? -Infinity : times[i];
    a[i] = i;
  }
  let work = 0;
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(n / RUN, 1)))) + 1;
  // Short runs by insertion (stable: only strictly later keys move).
  for (let lo = 0; lo < n; lo += RUN) {
    const hi = Math.min(lo + RUN, n);
    for (let i = lo + 1; i < hi; i++) {
      const v = a[i];
      const kv = key[v];
      let j = i - 1;
      while (j >= lo && key[a[j]] > kv) {
        a[j + 1] = a[j];
        j--;
      }
      a[j + 1] = v;
    }
    if ((work += RUN) >= STEP * 4) {
      work = 0;
      yield lo / n / passes;
    }
  }
  let pass = 1;
  for (let width = RUN; width < n; width *= 2, pass++) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      let o = lo;
      while (o < hi) {
        // Left wins ties, which keeps equal times in list order.
        if (j >= hi || (i < mid && key[a[i]] <= key[a[j]])) b[o++] = a[i++];
        else b[o++] = a[j++];
        if (++work >= STEP * 4) {
          work = 0;
          yield (pass + o / n) / passes;
        }
      }
    }
    const t = a;
    a = b;
    b = t;
  }
  return a;
}

function widen(span: { first: number; last: number }, t: number) {
  if (Number.isNaN(t)) return;
  if (Number.isNaN(span.first) || t < span.first) span.first = t;
  if (Number.isNaN(span.last) || t > span.last) span.last = t;
}
const toDate = (t: number): Date | null => (Number.isNaN(t) ? null : new Date(t));
/** yyyymmdd as yyyy-mm-dd. */
const dayText = (k: number) => `${String(Math.floor(k / 10000)).padStart(4, '0')}-${pad2(Math.floor(k / 100) % 100)}-${pad2(k % 100)}`;
const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

// ---------- inter-CDR links ----------

interface FileCounts {
  fileIndex: number;
  a: number;
  b: number;
}

export function computeInterCdrLinks(files: readonly CdrFile[], filtered: readonly CdrRecord[]): InterCdrLink[] {
  return runToEnd(interCdrLinkSteps(files, filtered));
}

/** Work between two turns of a sliced run. */
const STEP = 16_384;

/** The inter-CDR links as steps that yield a progress fraction now and then. */
export function* interCdrLinkSteps(files: readonly CdrFile[], filtered: readonly CdrRecord[]): Steps<InterCdrLink[]> {
  const k = files.length;
  const work = files.reduce((s, f) => s + f.records.length, 0) * 2 + filtered.length * 2 + 1;
  let done = 0;
  if (k === 0) return [];
  const fileIndexById = new Map<string, number>();
  files.forEach((f, i) => fileIndexById.set(f.id, i));

  // Occurrences of each number per file over the stored (unfiltered) valid records.
  const occurrences = new Map<string, FileCounts[]>();
  const count = (num: string, fileIndex: number, side: 'a' | 'b') => {
    let list = occurrences.get(num);
    if (!list) {
      list = [];
      occurrences.set(num, list);
    }
    let entry = list.length > 0 && list[list.length - 1].fileIndex === fileIndex ? list[list.length - 1] : undefined;
    if (!entry) {
      entry = list.find((e) => e.fileIndex === fileIndex);
      if (!entry) {
        entry = { fileIndex, a: 0, b: 0 };
        list.push(entry);
      }
    }
    entry[side]++;
  };
  for (let fi = 0; fi < files.length; fi++) {
    const f = files[fi];
    const valid = recordValidity(f.records);
    for (let i = 0; i < f.records.length; i++) {
      if ((++done & (STEP - 1)) === 0) yield done / work;
      if (!valid[i]) continue;
      const r = f.records[i];
      if (text(r.APARTY).trim() !== '') count(r.APARTY, fi, 'a');
      if (text(r.BPARTY).trim() !== '') count(r.BPARTY, fi, 'b');
    }
  }

  const inFiltered = new Set<string>();
  for (const r of filtered) {
    if ((++done & (STEP - 1)) === 0) yield done / work;
    if (text(r.APARTY).trim() !== '') inFiltered.add(r.APARTY);
    if (text(r.BPARTY).trim() !== '') inFiltered.add(r.BPARTY);
  }

  const common = new Set<string>();
  const other = new Set<string>();
  for (const [num, list] of occurrences) {
    if (!inFiltered.has(num)) continue;
    if (list.length === k) common.add(num);
    else if (list.length > 1 || (list[0].a > 0 && list[0].b > 0)) other.add(num);
  }

  // Records of the listed numbers: stored records for common numbers, filtered ones for the others.
  const commonRecords = new Map<string, CdrRecord[][]>();
  for (const num of common) commonRecords.set(num, files.map(() => []));
  if (common.size > 0) {
    for (let fi = 0; fi < files.length; fi++) {
      const f = files[fi];
      const valid = recordValidity(f.records);
      for (let i = 0; i < f.records.length; i++) {
        if ((++done & (STEP - 1)) === 0) yield done / work;
        if (!valid[i]) continue;
        const r = f.records[i];
        const a = commonRecords.get(r.APARTY);
        if (a) a[fi].push(r);
        if (r.BPARTY !== r.APARTY) commonRecords.get(r.BPARTY)?.[fi].push(r);
      }
    }
  }
  const otherRecords = new Map<string, Map<number, CdrRecord[]>>();
  if (other.size > 0) {
    const add = (num: string, fi: number, r: CdrRecord) => {
      if (!other.has(num)) return;
      let perFile = otherRecords.get(num);
      if (!perFile) {
        perFile = new Map();
        otherRecords.set(num, perFile);
      }
      let list = perFile.get(fi);
      if (!list) {
        list = [];
        perFile.set(fi, list);
      }
      list.push(r);
    };
    for (const r of filtered) {
      if ((++done & (STEP - 1)) === 0) yield done / work;
      const fi = fileIndexById.get(r.sourceFileId);
      if (fi === undefined) continue;
      add(r.APARTY, fi, r);
      if (r.BPARTY !== r.APARTY) add(r.BPARTY, fi, r);
    }
  }

  const out: InterCdrLink[] = [];
  let emitted = 0;
  for (const [num, list] of occurrences) {
    if ((++emitted & 1023) === 0) yield Math.min(0.99, done / work);
    const isCommon = common.has(num);
    if (!isCommon && !other.has(num)) continue;
    const total = list.reduce((s, e) => s + e.a + e.b, 0);
    const fileEntry = (e: FileCounts, records: CdrRecord[]): InterCdrLinkFile => {
      const f = files[e.fileIndex];
      return {
        fileId: f.id, fileName: f.name, sourceName: f.sourceName, asAPartyCount: e.a, asBPartyCount: e.b, records,
      };
    };
    if (isCommon) {
      const recs = commonRecords.get(num)!;
      const byFile = new Map(list.map((e) => [e.fileIndex, e]));
      const entries = files.map((_, fi) => fileEntry(byFile.get(fi)!, recs[fi]));
      out.push({
        number: num,
        files: entries,
        totalOccurrences: total,
        isCommonAcrossAllSelectedFiles: true,
        commonNumberDetails: files.map((f, fi) => commonDetail(f, num, recs[fi])),
      });
    } else {
      const perFile = otherRecords.get(num);
      const entries: InterCdrLinkFile[] = [];
      for (const e of list) {
        const recs = perFile?.get(e.fileIndex);
        if (recs && recs.length > 0) entries.push(fileEntry(e, recs));
      }
      if (entries.length === 0) continue;
      out.push({ number: num, files: entries, totalOccurrences: total, isCommonAcrossAllSelectedFiles: false });
    }
  }
  // Stable: equal keys keep the order of first occurrence.
  out.sort(
    (x, y) =>
      Number(y.isCommonAcrossAllSelectedFiles) - Number(x.isCommonAcrossAllSelectedFiles) ||
      y.totalOccurrences - x.totalOccurrences,
  );
  return out;
}

function commonDetail(f: CdrFile, num: string, records: CdrRecord[]): CommonNumberDetail {
  const contacted = new Set<string>();
  const calling = new Set<string>();
  const lacs = new Set<string>();
  const cells = new Set<string>();
  const imeis = new Set<string>();
  const addresses = new Set<string>();
  const addNonEmpty = (s: Set<string>, v: unknown) => {
    const t = text(v);
    if (t.trim() !== '') s.add(t);
  };
  for (const r of records) {
    if (r.APARTY === num) addNonEmpty(contacted, r.BPARTY);
    if (r.BPARTY === num) addNonEmpty(calling, r.APARTY);
    addNonEmpty(lacs, r.LACSTARTA);
    addNonEmpty(cells, r.CISTARTA);
    addNonEmpty(imeis, r.IMEI);
    addNonEmpty(addresses, r.ADDRESS);
  }
  const sorted = (s: Set<string>) => [...s].sort(byText);
  return {
    fileId: f.id,
    fileName: f.name,
    sourceName: f.sourceName,
    contactedBParties: sorted(contacted),
    callingAParties: sorted(calling),
    associatedLACs: sorted(lacs),
    associatedCellIds: sorted(cells),
    associatedIMEIs: sorted(imeis),
    associatedAddresses: sorted(addresses),
    recordCountInFile: records.length,
  };
}

// ---------- tower activity ----------

function computeTowerActivity(p: Prepared): CellTowerActivity[] {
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

// ---------- devices and SIMs ----------

const cleanImei = (r: CdrRecord): string => {
  const t = text(r.IMEI).trim();
  return t === '' || isNa(t) ? '' : t;
};

function computeDevices(p: Prepared): DeviceAnalyticsEntry[] {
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

function computeSims(p: Prepared): SimCardAnalyticsEntry[] {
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

// ---------- conversation chains ----------

function computeChains(p: Prepared): ConversationChain[] {
  return runToEnd(chainSteps(p.records, p.times, p.byTime));
}

/** Conversation chains of the filtered records as steps, time order included. */
export function* conversationChainSteps(records: readonly CdrRecord[], times: Float64Array): Steps<ConversationChain[]> {
  const byTime = yield* timeOrderSteps(times);
  return yield* chainSteps(records, times, byTime);
}

function* chainSteps(records: readonly CdrRecord[], times: Float64Array, byTime: Int32Array): Steps<ConversationChain[]> {
  const n = records.length;
  // Records (in time order) of each unordered pair, through a two-level map:
  // no pair key text is built per record.
  const pairs = new Map<string, Map<string, number[]>>();
  const pairOf = new Array<number[] | undefined>(records.length);
  const posInPair = new Int32Array(records.length);
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0) yield (0.5 * j) / (n || 1);
    const i = byTime[j];
    if (Number.isNaN(times[i])) continue;
    const a = text(records[i].APARTY).trim();
    const b = text(records[i].BPARTY).trim();
    if (!a || !b) continue;
    const lo = a < b ? a : b;
    const hi = a < b ? b : a;
    let inner = pairs.get(lo);
    if (!inner) {
      inner = new Map();
      pairs.set(lo, inner);
    }
    let list = inner.get(hi);
    if (!list) {
      list = [];
      inner.set(hi, list);
    }
    posInPair[i] = list.length;
    list.push(i);
    pairOf[i] = list;
  }

  const used = new Uint8Array(records.length);
  const maxGapMs = CHAIN_MAX_GAP_MINUTES * 60_000;
  const chains: ConversationChain[] = [];
  let visited = 0;
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0) yield 0.5 + (0.5 * j) / (n || 1);
    const start = byTime[j];
    const list = pairOf[start];
    if (list === undefined || used[start]) continue;
    const members = [start];
    let last = times[start];
    for (let k = posInPair[start] + 1; k < list.length; k++) {
      if ((++visited & (STEP - 1)) === 0) yield 0.5 + (0.5 * j) / (n || 1);
      const t = times[list[k]];
      // Past the gap the pair's chain is over: nothing later can join it.
      if (t - last > maxGapMs) break;
      members.push(list[k]);
      last = t;
    }
    if (members.length < CHAIN_MIN_CALLS) continue;
    const first = records[start];
    const a = text(first.APARTY).trim();
    const b = text(first.BPARTY).trim();
    const calls: ChainCall[] = members.map((i) => {
      const r = records[i];
      used[i] = 1;
      return {
        id: r.id,
        caller: text(r.APARTY).trim(),
        receiver: text(r.BPARTY).trim(),
        timestamp: new Date(times[i]),
        duration: durationOf(r),
        usageType: text(r.USAGE_TYPE),
        networkType: text(r.NETWORK_TYPE) || 'N/A',
        address: text(r.ADDRESS),
        originalRecord: r,
      };
    });
    for (let c = 0; c + 1 < calls.length; c++) {
      calls[c].timeGapToNextCall = round2((times[members[c + 1]] - times[members[c]]) / 60_000);
    }
    const startMs = times[members[0]];
    const endMs = times[members[members.length - 1]];
    chains.push({
      id: uuid(),
      calls,
      participants: a === b ? [a] : [a, b],
      startTime: new Date(startMs),
      endTime: new Date(endMs),
      totalChainDuration: calls.reduce((s, c) => s + c.duration, 0),
      overallTimespan: round2((endMs - startMs) / 60_000),
      depth: calls.length,
    });
  }
  return chains.sort((x, y) => y.depth - x.depth || x.startTime.getTime() - y.startTime.getTime());
}

// ---------- location timeline ----------

const hasFix = (r: CdrRecord) =>
  typeof r.latitude === 'number' && typeof r.longitude === 'number' &&
  !Number.isNaN(r.latitude) && !Number.isNaN(r.longitude) && r.latitude !== 0 && r.longitude !== 0;

function computeLocationTimeline(p: Prepared, lookup: TowerLookup, towerCount: number): LocationTimelineEntry[] {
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

// ---------- behavioural fingerprints ----------

export function directionality(outgoing: number, total: number): Directionality {
  if (total === 0) return 'n/a';
  const share = outgoing / total;
  return share > 0.7 ? 'outgoing' : share < 0.3 ? 'incoming' : 'balanced';
}

export function dominantTimeSlot(hourly: ArrayLike<number>): BehavioralFingerprint['dominantTimeSlot'] {
  const sums = { morning: 0, afternoon: 0, evening: 0, night: 0 };
  for (let h = 0; h < 24; h++) {
    const c = hourly[h];
    if (h >= 6 && h <= 11) sums.morning += c;
    else if (h >= 12 && h <= 17) sums.afternoon += c;
    else if (h >= 18 && h <= 21) sums.evening += c;
    else sums.night += c;
  }
  const entries = Object.entries(sums) as Array<[keyof typeof sums, number]>;
  const top = Math.max(...entries.map((e) => e[1]));
  if (top <= 0) return 'n/a';
  const leaders = entries.filter((e) => e[1] === top);
  return leaders.length === 1 ? leaders[0][0] : 'varied';
}

function computeFingerprints(p: Prepared): BehavioralFingerprint[] {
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

// ---------- all together ----------

export interface AnalyticsInput {
  /** The store's filtered records (valid, placed on towers). */
  records: CdrRecord[];
  /** Each record's time in ms, NaN when unreadable. */
  times: Float64Array;
  filesToAnalyze: readonly CdrFile[];
  lookup: TowerLookup;
  towerCount: number;
}

/**
 * The seven analyses of one recomputation, each computed the first time it
 * is read and then kept: a filter change costs nothing for analyses no open
 * view reads, and every view shares one result.
 */
export function createCdrAnalytics(input: AnalyticsInput): CdrDerivedAnalytics {
  let prepared: Prepared | null = null;
  const p = () => (prepared ??= prepare(input.records, input.times));
  const once = <T,>(make: () => T) => {
    let done = false;
    let value: T;
    return () => {
      if (!done) {
        value = make();
        done = true;
      }
      return value;
    };
  };
  const links = once(() => computeInterCdrLinks(input.filesToAnalyze, input.records));
  const towers = once(() => computeTowerActivity(p()));
  const devices = once(() => computeDevices(p()));
  const sims = once(() => computeSims(p()));
  const chains = once(() => computeChains(p()));
  const timeline = once(() => computeLocationTimeline(p(), input.lookup, input.towerCount));
  const fingerprints = once(() => computeFingerprints(p()));
  return {
    get linkAnalysisResults() { return links(); },
    get cellTowerAnalytics() { return towers(); },
    get deviceAnalyticsData() { return devices(); },
    get simCardAnalytics() { return sims(); },
    get conversationChainAnalytics() { return chains(); },
    get locationTimelineData() { return timeline(); },
    get behavioralFingerprints() { return fingerprints(); },
  };
}

/** Every analysis at once (tests and the benchmark). */
export function computeCdrAnalytics(input: AnalyticsInput): CdrDerivedAnalytics {
  const a = createCdrAnalytics(input);
  return {
    linkAnalysisResults: a.linkAnalysisResults,
    cellTowerAnalytics: a.cellTowerAnalytics,
    deviceAnalyticsData: a.deviceAnalyticsData,
    simCardAnalytics: a.simCardAnalytics,
    conversationChainAnalytics: a.conversationChainAnalytics,
    locationTimelineData: a.locationTimelineData,
    behavioralFingerprints: a.behavioralFingerprints,
  };
}

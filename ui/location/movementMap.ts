// CDR movement map: the located events of the chosen A parties from the CDR
// store's location timeline, placed through the tower database where an event
// has no coordinates, one coloured path per number and at most 150 markers.
// No React, so it runs as it is in tests and the benchmark.
import { endOfLocalDay, localDayText, startOfLocalDay } from '../base/dayBounds';
import { fileSafeName } from '../base/exportUtils';
import type { KmlPath } from '../maps';
import type { TowerLookupFn } from './towerTravel';
import { CHECK_MASK, type TimeSlicer } from './timeSlicer';

/** The timeline entry fields the map reads (the CDR store's location timeline entry). */
export interface MovementEvent {
  id: string;
  timestamp: Date;
  aparty: string;
  usageType: string;
  locationId: string;
  address: string;
  latitude?: number;
  longitude?: number;
}

export interface MovementPoint {
  lat: number;
  lng: number;
  event: MovementEvent;
  /** Position among the mapped points of its number, from 1. */
  sequence: number;
  /** Position of its number in the choice. */
  numberIndex: number;
  time: number;
}

export interface NumberTrack {
  number: string;
  color: string;
  points: MovementPoint[];
}

export interface MovementData {
  tracks: NumberTrack[];
  /** Every point of every chosen number, in time order. */
  events: MovementPoint[];
  /** Entries within the dates that neither carry coordinates nor lead to a tower. */
  unmapped: number;
}

export const PATH_COLORS = ['#2563eb', '#dc2626', '#16a34a', '#ca8a04', '#9333ea', '#0d9488'] as const;
export const USAGE_COLORS: Readonly<Record<string, string>> = {
  MOC: '#2563eb',
  MTC: '#059669',
  SMSMO: '#d97706',
  SMSMT: '#7c3aed',
  GPRS: '#0891b2',
};
export const OTHER_USAGE_COLOR = '#6b7280';
export const PLAIN_MARKER_COLOR = '#2563eb';
export const CURRENT_MARKER_COLOR = '#ef4444';
export const MAX_MARKERS = 150;
export const ANIMATION_STEP_MS = 800;

export const pathColor = (position: number) => PATH_COLORS[position % PATH_COLORS.length];
export const usageColor = (usageType: string | undefined) => (usageType && USAGE_COLORS[usageType]) || OTHER_USAGE_COLOR;
export const markerColor = (p: MovementPoint, byType: boolean) => (byType ? usageColor(p.event.usageType) : PLAIN_MARKER_COLOR);

/** Radius of the current animation disc: larger when zoomed out. */
export const currentMarkerRadius = (zoom: number) => Math.max(8, Math.min(24, 28 - zoom));

/** Timeline entries grouped by A party, each group in time order; built once per timeline. */
export async function indexTimeline(timeline: readonly MovementEvent[], slicer?: TimeSlicer): Promise<Map<string, MovementEvent[]>> {
  const by = new Map<string, MovementEvent[]>();
  for (let i = 0; i < timeline.length; i++) {
    if (slicer && (i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const e = timeline[i];
    let list = by.get(e.aparty);
    if (!list) by.set(e.aparty, (list = []));
    list.push(e);
  }
  for (const list of by.values()) {
    let sorted = true;
    for (let i = 1; i < list.length && sorted; i++) sorted = list[i - 1].timestamp.getTime() <= list[i].timestamp.getTime();
    if (!sorted) list.sort((a, b) => a.timestamp.getTime() - b.timestamp.getTime());
    if (slicer?.due()) await slicer.pause();
  }
  return by;
}

/** The grouping of the last timeline, kept so a new choice of numbers does not group again. */
export interface TimelineIndexCache {
  source?: readonly MovementEvent[];
  index?: Map<string, MovementEvent[]>;
}

export async function cachedTimelineIndex(timeline: readonly MovementEvent[], cache: TimelineIndexCache, slicer?: TimeSlicer) {
  if (cache.source !== timeline || !cache.index) {
    const index = await indexTimeline(timeline, slicer);
    cache.source = timeline;
    cache.index = index;
  }
  return cache.index;
}

const usable = (v: unknown): v is number => typeof v === 'number' && !Number.isNaN(v) && v !== 0;

/**
 * Where an entry is drawn: its own coordinates, else its tower's. Null when it
 * has no usable coordinates and no tower (an unmapped entry); `drawn` is false
 * for a tower without usable coordinates (found, but not drawn).
 */
export function placeEvent(e: MovementEvent, lookup: TowerLookupFn): { lat: number; lng: number; drawn: boolean } | null {
  if (usable(e.latitude) && usable(e.longitude)) return { lat: e.latitude, lng: e.longitude, drawn: true };
  const parts = e.locationId ? e.locationId.split('-') : [];
  const tower = parts.length >= 2 ? lookup(parts[0], parts[1]) : undefined;
  if (!tower) return null;
  return usable(tower.latitude) && usable(tower.longitude) ? { lat: tower.latitude, lng: tower.longitude, drawn: true } : { lat: 0, lng: 0, drawn: false };
}

/**
 * The first and last local days of the timeline's events (yyyy-mm-dd), what
 * the date fields show while the investigator has set no bound; null without
 * a dated event.
 */
export function timelineDayRange(timeline: readonly Pick<MovementEvent, 'timestamp'>[]): { first: string; last: string } | null {
  let min = Infinity;
  let max = -Infinity;
  for (const e of timeline) {
    const t = e.timestamp?.getTime?.();
    if (t === undefined || !Number.isFinite(t)) continue;
    if (t < min) min = t;
    if (t > max) max = t;
  }
  return min === Infinity ? null : { first: localDayText(min), last: localDayText(max) };
}

export interface MovementQuery {
  numbers: readonly string[];
  /** yyyy-mm-dd, local day, inclusive; empty sets no bound. */
  startDate: string;
  endDate: string;
}

/** The chosen numbers' points and the merged event list. Long inputs yield through `slicer`. */
export async function buildMovementData(
  index: ReadonlyMap<string, readonly MovementEvent[]>,
  query: MovementQuery,
  lookup: TowerLookupFn,
  slicer?: TimeSlicer,
): Promise<MovementData> {
  const from = query.startDate ? startOfLocalDay(query.startDate) : -Infinity;
  const to = query.endDate ? endOfLocalDay(query.endDate) : Infinity;
  const tracks: NumberTrack[] = [];
  let unmapped = 0;
  let step = 0;
  for (let n = 0; n < query.numbers.length; n++) {
    const number = query.numbers[n];
    const points: MovementPoint[] = [];
    for (const e of index.get(number) ?? []) {
      if (slicer && (++step & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
      const time = e.timestamp.getTime();
      if (!(time >= from && time <= to)) continue;
      const place = placeEvent(e, lookup);
      if (!place) {
        unmapped++;
        continue;
      }
      if (!place.drawn) continue;
      points.push({ lat: place.lat, lng: place.lng, event: e, sequence: points.length + 1, numberIndex: n, time });
    }
    tracks.push({ number, color: pathColor(n), points });
  }
  return { tracks, events: await mergeByTime(tracks.map((t) => t.points), slicer), unmapped };
}

/** Merges lists already in time order; ties keep the order of the lists. */
export async function mergeByTime(lists: readonly MovementPoint[][], slicer?: TimeSlicer): Promise<MovementPoint[]> {
  const live = lists.filter((l) => l.length > 0);
  if (live.length === 1) return live[0].slice();
  const total = live.reduce((s, l) => s + l.length, 0);
  const out: MovementPoint[] = new Array(total);
  const at = new Array<number>(live.length).fill(0);
  for (let k = 0; k < total; k++) {
    if (slicer && (k & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    let best = -1;
    for (let i = 0; i < live.length; i++) {
      if (at[i] < live[i].length && (best < 0 || live[i][at[i]].time < live[best][at[best]].time)) best = i;
    }
    out[k] = live[best][at[best]++];
  }
  return out;
}

/** Markers of a long event list: every k-th from the first (k = ceil(n / 150)) and the last. */
export function thinMarkers<T>(events: readonly T[], max = MAX_MARKERS): T[] {
  if (events.length <= max) return events.slice();
  const k = Math.ceil(events.length / max);
  const out: T[] = [];
  for (let i = 0; i < events.length; i += k) out.push(events[i]);
  if ((events.length - 1) % k !== 0) out.push(events[events.length - 1]);
  return out;
}

const utf8 = new TextEncoder();

/** Cuts a text to at most `maxBytes` of UTF-8 without splitting a character. */
export function cutToBytes(text: string, maxBytes: number): string {
  if (utf8.encode(text).length <= maxBytes) return text;
  let out = '';
  let used = 0;
  for (const ch of text) {
    const size = utf8.encode(ch).length;
    if (used + size > maxBytes) break;
    out += ch;
    used += size;
  }
  return out;
}

export const MAX_FILE_NAME_BYTES = 200;

/**
 * A download name built from data: the data part through the file-safe rule,
 * cut so the whole name stays within 200 bytes.
 */
export function dataFileName(prefix: string, data: string, suffix: string): string {
  const room = MAX_FILE_NAME_BYTES - utf8.encode(prefix + suffix).length;
  return prefix + cutToBytes(fileSafeName(data), Math.max(0, room)) + suffix;
}

/** The document name of the exports: the chosen numbers joined by "_". */
export const movementDocumentName = (numbers: readonly string[]) => (numbers.length > 0 ? numbers.join('_') : '');

/** What the KML holds: one path per number, then that number's points numbered from 1. */
export function movementKmlContent(data: MovementData, numbers: readonly string[]): { name: string; paths: KmlPath[] } {
  return {
    name: movementDocumentName(numbers) || 'CDR_Movement',
    paths: data.tracks.map((t) => ({
      name: t.number,
      color: t.color,
      points: t.points.map((p) => ({ lat: p.lat, lng: p.lng, locationId: p.event.locationId, address: p.event.address })),
    })),
  };
}

/**
 * The path list's text while it has no stop: the upload is asked for only
 * when no CDR file is loaded (with files loaded, only a number is missing).
 */
export function movementEmptyText(running: boolean, numbers: number, cdrFiles: number): string {
  if (running) return 'Analyzing...';
  if (numbers > 0) return 'নির্বাচিত নম্বর ও তারিখের জন্য কোন পয়েন্ট নেই। Tower Database চেক করুন।';
  return cdrFiles > 0 ? 'নম্বর যোগ করুন।' : 'নম্বর যোগ করুন এবং CDR ডেটা আপলোড করুন।';
}

// The unified timeline's filters, without React.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { ENTITY_EVENT_TYPES, type EntityEventType, type EntityTimelineEvent } from './entityProfile';

/** The types that occur in the events, in the labels' order. */
export function typesPresent(events: readonly EntityTimelineEvent[]): EntityEventType[] {
  const seen = new Set<EntityEventType>();
  for (const e of events) seen.add(e.type);
  return ENTITY_EVENT_TYPES.filter((t) => seen.has(t));
}

/** Toggles one type chip; the last chip left on stays on. */
export function toggleType(on: ReadonlySet<EntityEventType>, type: EntityEventType): Set<EntityEventType> {
  const next = new Set(on);
  if (next.has(type)) {
    if (next.size > 1) next.delete(type);
  } else next.add(type);
  return next;
}

export interface TimelineFilter {
  types: ReadonlySet<EntityEventType>;
  /** yyyy-mm-dd or "" */
  from: string;
  to: string;
  newestFirst: boolean;
}

/** The events shown: chosen types, whole local days from From to To, in the chosen order. */
export function filterTimeline(events: readonly EntityTimelineEvent[], f: TimelineFilter): EntityTimelineEvent[] {
  const from = f.from ? startOfLocalDay(f.from) : -Infinity;
  const to = f.to ? endOfLocalDay(f.to) : Infinity;
  const lo = Number.isNaN(from) ? -Infinity : from;
  const hi = Number.isNaN(to) ? Infinity : to;
  const out = events.filter((e) => {
    const t = e.timestamp.getTime();
    return f.types.has(e.type) && t >= lo && t <= hi;
  });
  out.sort((a, b) => (f.newestFirst ? b.timestamp.getTime() - a.timestamp.getTime() : a.timestamp.getTime() - b.timestamp.getTime()));
  return out;
}

/** "TxnID" -> "Txn ID", "server_ip" -> "server ip". */
export function detailLabel(key: string): string {
  return key
    .replace(/_/g, ' ')
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .trim();
}

// Numbers that stand on both sides of the records at one place and time:
// two people present at a scene who called or texted each other. Shared by
// the LAC, CDR and SMS same-number views.
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';

function allDigits(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 48 || c > 57) return false;
  }
  return true;
}

/** Digits of a Bangladeshi number with the 880 prefix; "" for no number. */
export function normalizeBdNumber(value: unknown): string {
  const raw = value == null ? '' : String(value);
  // Most cells are bare digits already: no new string for them.
  const digits = allDigits(raw) ? raw : raw.trim().replace(/\D/g, '');
  if (digits.length < 10) return '';
  if (digits.startsWith('880')) return digits;
  if (digits.startsWith('0')) return `88${digits}`;
  return digits;
}

export interface SameNumberABPartyEntry<R = Record<string, unknown>> {
  number: string;
  type: 'same_record' | 'dual_role';
  recordCount: number;
  countAsAParty: number;
  countAsBParty: number;
  activityBreakdown: Record<string, number>;
  records: R[];
  firstSeen?: Date;
  lastSeen?: Date;
}

export interface SameNumberOptions {
  aField: string;
  bField: string;
  timeField: string;
  activityField: string;
  /** Place fields and the values to keep; an empty value does not filter. */
  placeFields?: readonly [string, string];
  placeValues?: readonly [string, string];
  /** yyyy-mm-dd, local days, inclusive. */
  dateFrom?: string;
  dateTo?: string;
}

const text = (v: unknown) => (v == null ? '' : String(v).trim());

interface Scope<R> {
  records: R[];
  /** Event time of each kept record in ms, NaN when unreadable. */
  times: number[];
  /** Normalised A and B sides of each kept record. */
  aNorm: string[];
  bNorm: string[];
}

function scope<R>(records: readonly R[], o: SameNumberOptions): Scope<R> {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const lac = text(o.placeValues?.[0]);
  const cell = text(o.placeValues?.[1]);
  const from = o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN;
  const to = o.dateTo ? endOfLocalDay(o.dateTo) : NaN;
  const byDate = Boolean(o.dateFrom || o.dateTo);
  const out: R[] = [];
  const times: number[] = [];
  const aNorm: string[] = [];
  const bNorm: string[] = [];
  // One visit per record: on large dumps reading the records again costs more than the work itself.
  for (const r of records) {
    if (o.placeFields) {
      if (lac && text(get(r, o.placeFields[0])) !== lac) continue;
      if (cell && text(get(r, o.placeFields[1])) !== cell) continue;
    }
    const d = parseDate(get(r, o.timeField));
    const t = d ? d.getTime() : NaN;
    if (byDate) {
      if (Number.isNaN(t)) continue;
      if (!Number.isNaN(from) && t < from) continue;
      if (!Number.isNaN(to) && t > to) continue;
    }
    out.push(r);
    times.push(t);
    aNorm.push(normalizeBdNumber(get(r, o.aField)));
    bNorm.push(normalizeBdNumber(get(r, o.bField)));
  }
  return { records: out, times, aNorm, bNorm };
}

/** The records left after the place and date steps (the view shows their count). */
export function filterSameNumberScope<R>(records: readonly R[], o: SameNumberOptions): R[] {
  return scope(records, o).records;
}

interface Group {
  label: string;
  /** Positions in the scoped list; a record naming the number twice is there twice. */
  list: number[];
}

/** One entry per number found on both sides, in order of first appearance (unsorted). */
export function detectSameNumberABParty<R>(records: readonly R[], o: SameNumberOptions): SameNumberABPartyEntry<R>[] {
  const { records: scoped, times, aNorm, bNorm } = scope(records, o);
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  // First written form of each number, kept as the position of its record.
  const firstA = new Map<string, number>();
  for (let i = 0; i < scoped.length; i++) {
    const a = aNorm[i];
    if (a && !firstA.has(a)) firstA.set(a, i);
  }
  // B forms only of numbers also seen on the A side: the others can never be
  // dual, and a map of every B number (most of a large dump) is the costly part.
  const firstB = new Map<string, number>();
  for (let i = 0; i < scoped.length; i++) {
    const b = bNorm[i];
    if (b && firstA.has(b) && !firstB.has(b)) firstB.set(b, i);
  }
  const groups = new Map<string, Group>();
  const groupOf = (n: string) => {
    let g = groups.get(n);
    if (!g) {
      g = { label: '', list: [] };
      groups.set(n, g);
    }
    return g;
  };
  for (let i = 0; i < scoped.length; i++) {
    const a = aNorm[i];
    const b = bNorm[i];
    if (a && firstB.has(a)) {
      const g = groupOf(a);
      g.list.push(i);
      g.label = text(get(scoped[firstA.get(a)!], o.aField));
    }
    if (b && firstB.has(b)) {
      const g = groupOf(b);
      g.list.push(i);
      g.label = text(get(scoped[firstB.get(b)!], o.bField));
    }
  }
  const out: SameNumberABPartyEntry<R>[] = [];
  for (const [n, g] of groups) {
    let countA = 0;
    let countB = 0;
    let sameRecord = false;
    for (const i of g.list) {
      if (aNorm[i] === n) countA++;
      if (bNorm[i] === n) countB++;
      if (aNorm[i] === bNorm[i]) sameRecord = true;
    }
    if (countA === 0 || countB === 0) continue;
    const activityBreakdown: Record<string, number> = {};
    let first = Infinity;
    let last = -Infinity;
    const list = g.list.map((i) => scoped[i]);
    for (const i of g.list) {
      const act = text(get(scoped[i], o.activityField)) || 'Unknown';
      activityBreakdown[act] = (activityBreakdown[act] ?? 0) + 1;
      const t = times[i];
      if (Number.isNaN(t)) continue;
      if (t < first) first = t;
      if (t > last) last = t;
    }
    out.push({
      number: g.label,
      type: sameRecord ? 'same_record' : 'dual_role',
      recordCount: list.length,
      countAsAParty: countA,
      countAsBParty: countB,
      activityBreakdown,
      records: list,
      firstSeen: first === Infinity ? undefined : new Date(first),
      lastSeen: last === -Infinity ? undefined : new Date(last),
    });
  }
  return out;
}

/** The LAC use: subscriber and other party of the location dump. */
export const LAC_SAME_NUMBER_FIELDS = {
  aField: 'MSISDN',
  bField: 'OTHER_PARTY_NUMBER',
  timeField: 'DATE_TIME',
  activityField: 'USAGE_TYPE',
  placeFields: ['LAC', 'CELL_ID'] as const,
};

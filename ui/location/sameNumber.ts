// Numbers that stand on both sides of the records at one place and time:
// two people present at a scene who called or texted each other. Shared by
// the LAC, CDR and SMS same-number views.
import { parseDate } from '../shell/dateUtils';
import { endOfLocalDay, startOfLocalDay } from './dayBounds';

/** Digits of a Bangladeshi number with the 880 prefix; "" for no number. */
export function normalizeBdNumber(value: unknown): string {
  const digits = (value == null ? '' : String(value)).trim().replace(/\D/g, '');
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

/** The records left after the place and date steps (the view shows their count). */
export function filterSameNumberScope<R>(records: readonly R[], o: SameNumberOptions): R[] {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const lac = text(o.placeValues?.[0]);
  const cell = text(o.placeValues?.[1]);
  const from = o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN;
  const to = o.dateTo ? endOfLocalDay(o.dateTo) : NaN;
  const byDate = Boolean(o.dateFrom || o.dateTo);
  const out: R[] = [];
  for (const r of records) {
    if (o.placeFields) {
      if (lac && text(get(r, o.placeFields[0])) !== lac) continue;
      if (cell && text(get(r, o.placeFields[1])) !== cell) continue;
    }
    if (byDate) {
      const d = parseDate(get(r, o.timeField));
      const t = d ? d.getTime() : NaN;
      if (Number.isNaN(t)) continue;
      if (!Number.isNaN(from) && t < from) continue;
      if (!Number.isNaN(to) && t > to) continue;
    }
    out.push(r);
  }
  return out;
}

interface Group {
  label: string;
  /** Positions in the scoped list; a record naming the number twice is there twice. */
  list: number[];
}

/** One entry per number found on both sides, in order of first appearance (unsorted). */
export function detectSameNumberABParty<R>(records: readonly R[], o: SameNumberOptions): SameNumberABPartyEntry<R>[] {
  const scoped = filterSameNumberScope(records, o);
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  // Normalised once per record: both passes read them.
  const aNorm: string[] = new Array(scoped.length);
  const bNorm: string[] = new Array(scoped.length);
  const firstA = new Map<string, string>();
  const firstB = new Map<string, string>();
  for (let i = 0; i < scoped.length; i++) {
    const aRaw = get(scoped[i], o.aField);
    const bRaw = get(scoped[i], o.bField);
    const a = normalizeBdNumber(aRaw);
    const b = normalizeBdNumber(bRaw);
    aNorm[i] = a;
    bNorm[i] = b;
    if (a && !firstA.has(a)) firstA.set(a, text(aRaw));
    if (b && !firstB.has(b)) firstB.set(b, text(bRaw));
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
      g.label = firstA.get(a)!;
    }
    if (b && firstA.has(b)) {
      const g = groupOf(b);
      g.list.push(i);
      g.label = firstB.get(b)!;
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
    for (const r of list) {
      const act = text(get(r, o.activityField)) || 'Unknown';
      activityBreakdown[act] = (activityBreakdown[act] ?? 0) + 1;
      const d = parseDate(get(r, o.timeField));
      const t = d ? d.getTime() : NaN;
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

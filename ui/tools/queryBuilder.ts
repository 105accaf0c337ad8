// Conditions on call-record fields combined left to right with AND and OR,
// their evaluation over a store, and the saved queries in local storage.
import { rowsForFields } from '../base/rowList';
import { parseDate } from '../base/dateUtils';
import type { CdrRecord, Steps } from '../cdr';

export type QueryFieldType = 'text' | 'number' | 'date';

export const QUERY_FIELDS: ReadonlyArray<{ key: string; label: string; type: QueryFieldType }> = [
  { key: 'APARTY', label: 'A-Party', type: 'text' },
  { key: 'BPARTY', label: 'B-Party', type: 'text' },
  { key: 'START_DTTIME', label: 'Start Date/Time', type: 'date' },
  { key: 'CALL_DURATION', label: 'Call Duration', type: 'number' },
  { key: 'USAGE_TYPE', label: 'Usage Type', type: 'text' },
  { key: 'PROVIDER_NAME', label: 'Provider Name', type: 'text' },
  { key: 'NETWORK_TYPE', label: 'Network Type', type: 'text' },
  { key: 'LACSTARTA', label: 'LAC Start', type: 'text' },
  { key: 'CISTARTA', label: 'CI Start', type: 'text' },
];

export const QUERY_OPERATORS: Record<QueryFieldType, ReadonlyArray<{ value: string; label: string }>> = {
  text: [
    { value: 'equals', label: 'Equals' }, { value: 'contains', label: 'Contains' }, { value: 'startsWith', label: 'Starts With' },
    { value: 'endsWith', label: 'Ends With' }, { value: 'in', label: 'In (comma-separated)' },
  ],
  number: [
    { value: 'equals', label: 'Equals' }, { value: 'greaterThan', label: 'Greater Than' }, { value: 'lessThan', label: 'Less Than' },
    { value: 'between', label: 'Between' },
  ],
  date: [
    { value: 'equals', label: 'Equals' }, { value: 'greaterThan', label: 'After' }, { value: 'lessThan', label: 'Before' },
    { value: 'between', label: 'Between' },
  ],
};

export interface QueryCondition {
  id: string;
  field: string;
  operator: string;
  value: string;
  value2?: string;
  logic?: 'AND' | 'OR';
}

export interface SavedQuery {
  id: string;
  name: string;
  conditions: QueryCondition[];
  createdAt: string;
  lastUsed?: string;
}

export const SAVED_QUERIES_KEY = 'savedQueries';

const randomPart = () => Math.random().toString(36).slice(2, 11).padEnd(9, '0');
export const newConditionId = () => `cond_${Date.now()}_${randomPart()}`;
export const newQueryId = () => `query_${Date.now()}_${randomPart()}`;

export const fieldType = (key: string): QueryFieldType => QUERY_FIELDS.find((f) => f.key === key)?.type ?? 'text';

export function addCondition(list: readonly QueryCondition[]): QueryCondition[] {
  const c: QueryCondition = { id: newConditionId(), field: '', operator: 'equals', value: '' };
  if (list.length > 0) c.logic = 'AND';
  return [...list, c];
}

export function removeCondition(list: readonly QueryCondition[], id: string): QueryCondition[] {
  const next = list.filter((c) => c.id !== id);
  if (next.length > 0 && next[0].logic) {
    const { logic: _drop, ...first } = next[0];
    next[0] = first;
  }
  return next;
}

/** A new field starts over with "equals" and no value. */
export function changeField(list: readonly QueryCondition[], id: string, field: string): QueryCondition[] {
  return list.map((c) => (c.id === id ? { ...c, field, operator: 'equals', value: '', value2: '' } : c));
}

/** "2024-01-05T10:30" (a date-and-time input) as local time, in ms; NaN when it is not one. */
export function localInputTime(value: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(value.trim());
  if (!m) return NaN;
  const d = new Date(2000, Number(m[2]) - 1, Number(m[3]), Number(m[4] ?? 0), Number(m[5] ?? 0), Number(m[6] ?? 0), 0);
  d.setFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getTime();
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const inRange = (x: number, a: number, b: number) => x >= Math.min(a, b) && x <= Math.max(a, b);

/** A compiled condition: the test of one record. Conditions without field or value match everything. */
export function compileCondition(c: QueryCondition): (r: CdrRecord) => boolean {
  if (!c.field || c.value === '') return () => true;
  const field = c.field;
  const type = fieldType(field);
  const want = c.value.toLowerCase();
  const textEquals = (r: CdrRecord) => text(r[field]).toLowerCase() === want;
  if (c.operator === 'equals') return textEquals;
  if (type === 'text') {
    switch (c.operator) {
      case 'contains': return (r) => text(r[field]).toLowerCase().includes(want);
      case 'startsWith': return (r) => text(r[field]).toLowerCase().startsWith(want);
      case 'endsWith': return (r) => text(r[field]).toLowerCase().endsWith(want);
      case 'in': {
        const items = new Set(c.value.split(',').map((s) => s.trim().toLowerCase()));
        return (r) => items.has(text(r[field]).toLowerCase());
      }
      default: return () => false;
    }
  }
  if (type === 'number') {
    const a = parseFloat(c.value);
    const b = c.value2 ? parseFloat(c.value2) : a;
    const num = (r: CdrRecord) => parseFloat(text(r[field]));
    switch (c.operator) {
      case 'greaterThan': return (r) => num(r) > a;
      case 'lessThan': return (r) => num(r) < a;
      case 'between': return (r) => inRange(num(r), a, b);
      default: return () => false;
    }
  }
  const a = localInputTime(c.value);
  const b = c.value2 ? localInputTime(c.value2) : a;
  const time = (r: CdrRecord) => parseDate(r.START_DTTIME)?.getTime() ?? NaN;
  switch (c.operator) {
    case 'greaterThan': return (r) => time(r) > a;
    case 'lessThan': return (r) => time(r) < a;
    case 'between': return (r) => inRange(time(r), a, b);
    default: return () => false;
  }
}

/**
 * The test of a whole query: conditions without field are skipped; the first
 * one sets the result and each later one combines with it by its logic (AND
 * when absent), strictly left to right.
 */
export function compileQuery(conditions: readonly QueryCondition[]): (r: CdrRecord) => boolean {
  const parts = conditions.filter((c) => c.field).map((c) => ({ test: compileCondition(c), or: c.logic === 'OR' }));
  return (r) => {
    let result = false;
    for (let i = 0; i < parts.length; i++) {
      const p = parts[i];
      if (i === 0) result = p.test(r);
      else if (p.or) result = result || p.test(r);
      else result = result && p.test(r);
    }
    return result;
  };
}

export const QUERY_CHUNK = 5_000;

/** The matching records in store order, as steps of one chunk each. */
export function* queryResultSteps(records: readonly CdrRecord[], conditions: readonly QueryCondition[]): Steps<CdrRecord[]> {
  const test = compileQuery(conditions);
  const out: CdrRecord[] = [];
  // The conditions' fields (and the time a date condition reads) from beneath a placed list where placement fills none of them.
  const row = rowsForFields(records, [...conditions.map((c) => c.field), 'START_DTTIME']);
  for (let i = 0; i < records.length; i++) {
    if (test(row(i))) out.push(records[i]);
    if ((i + 1) % QUERY_CHUNK === 0) yield (i + 1) / records.length;
  }
  return out;
}

/** Ready to run: every condition has a field and a value. */
export const conditionsComplete = (list: readonly QueryCondition[]) => list.length > 0 && list.every((c) => c.field && c.value !== '');

function isSavedQuery(v: unknown): v is SavedQuery {
  const q = v as SavedQuery;
  return !!q && typeof q === 'object' && typeof q.id === 'string' && typeof q.name === 'string' && Array.isArray(q.conditions);
}

/** The saved list; an absent or unreadable value reads as empty, unreadable entries are left out. */
export function readSavedQueries(storage: Storage = localStorage): SavedQuery[] {
  try {
    const raw = storage.getItem(SAVED_QUERIES_KEY);
    const list = raw ? JSON.parse(raw) : [];
    return Array.isArray(list) ? list.filter(isSavedQuery) : [];
  } catch {
    return [];
  }
}

export function writeSavedQueries(list: readonly SavedQuery[], storage: Storage = localStorage): void {
  storage.setItem(SAVED_QUERIES_KEY, JSON.stringify(list));
}

import type { TowerRecord } from './towerDatabase';

export type TowerIndex = Map<string, TowerRecord>;

/**
 * The decimal integer at the start of a text ("0123" -> "123", "12.7" -> "12",
 * "-05" -> "-5"), written as plain digits; undefined when it does not start
 * with one. Done on the digits themselves so long cell ids keep every digit.
 */
export function leadingInteger(value: string): string | undefined {
  const n = value.length;
  let i = 0;
  let negative = false;
  if (n > 0 && (value.charCodeAt(0) === 43 || value.charCodeAt(0) === 45)) {
    negative = value.charCodeAt(0) === 45;
    i = 1;
  }
  const digitsStart = i;
  while (i < n && value.charCodeAt(i) >= 48 && value.charCodeAt(i) <= 57) i++;
  if (i === digitsStart) return undefined;
  // The common case, plain digits without a leading zero, is the text itself.
  if (digitsStart === 0 && i === n && (value.charCodeAt(0) !== 48 || n === 1)) return value;
  let zeros = digitsStart;
  while (zeros < i - 1 && value.charCodeAt(zeros) === 48) zeros++;
  const digits = value.slice(zeros, i);
  return negative && digits !== '0' ? `-${digits}` : digits;
}

// LAC -> cell -> tower, kept beside each index so lookups need no key text.
type PairIndex = Map<string, Map<string, TowerRecord>>;
const pairIndexes = new WeakMap<TowerIndex, PairIndex>();

function setPair(pairs: PairIndex, lac: string, ci: string, tower: TowerRecord): void {
  let cells = pairs.get(lac);
  if (!cells) pairs.set(lac, (cells = new Map()));
  cells.set(ci, tower);
}

/**
 * Lookup map from "LAC-CI" to tower. Every tower's own trimmed key is set
 * first; the integer forms ("0123-045" -> "123-45") are added afterwards and
 * only where no entry exists, so one tower's derived key never takes over
 * another tower's own key.
 */
export function buildTowerIndex(towers: readonly TowerRecord[]): TowerIndex {
  const index: TowerIndex = new Map();
  const pairs: PairIndex = new Map();
  const derived: Array<[string, string, string, TowerRecord]> = [];
  for (const tower of towers) {
    const l = String(tower.lac ?? '').trim();
    const c = String(tower.ci ?? '').trim();
    if (!l || !c) continue;
    index.set(`${l}-${c}`, tower);
    setPair(pairs, l, c, tower);
    const li = leadingInteger(l);
    const ci = leadingInteger(c);
    if (li !== undefined && ci !== undefined && (li !== l || ci !== c)) derived.push([`${li}-${ci}`, li, ci, tower]);
  }
  for (const [key, li, ci, tower] of derived) {
    if (index.has(key)) continue;
    index.set(key, tower);
    setPair(pairs, li, ci, tower);
  }
  pairIndexes.set(index, pairs);
  return index;
}

function find(index: TowerIndex, pairs: PairIndex | undefined, l: string, c: string): TowerRecord | undefined {
  return pairs ? pairs.get(l)?.get(c) : index.get(`${l}-${c}`);
}

/** The tower for a LAC and cell: the trimmed texts first, then their integer forms. */
export function lookupTower(index: TowerIndex, lac: unknown, ci: unknown): TowerRecord | undefined {
  if (lac === undefined || lac === null || ci === undefined || ci === null) return undefined;
  const l = String(lac).trim();
  const c = String(ci).trim();
  if (!l || !c) return undefined;
  const pairs = pairIndexes.get(index);
  const found = find(index, pairs, l, c);
  if (found) return found;
  const li = leadingInteger(l);
  const cInt = leadingInteger(c);
  if (li === undefined || cInt === undefined || (li === l && cInt === c)) return undefined;
  return find(index, pairs, li, cInt);
}

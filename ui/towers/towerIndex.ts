import type { TowerRecord } from './towerDatabase';
import type { TowerList } from './towerList';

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

/**
 * The number a text of plain digits writes (1 to 9 digits, no leading zero
 * unless it is "0"), or -1 for any other text. Such texts are the usual LAC
 * and cell ids; they are keyed by number, everything else by its text.
 */
export function plainTowerNumber(text: string): number {
  const n = text.length;
  if (n === 0 || n > 9) return -1;
  let v = 0;
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    v = v * 10 + c;
  }
  return n > 1 && text.charCodeAt(0) === 48 ? -1 : v;
}

const hasHyphen = (text: string) => text.indexOf('-') >= 0;

/**
 * Texts joined into one string, with the end of each: crosses to another
 * thread as one copy instead of one object per text.
 */
export interface TextColumn {
  text: string;
  ends: Int32Array;
}

export class TextColumnBuilder {
  private readonly parts: string[] = [];
  private ends = new Int32Array(16);
  private count = 0;
  private length = 0;

  add(text: string): void {
    if (this.count === this.ends.length) {
      const grown = new Int32Array(this.ends.length * 2);
      grown.set(this.ends);
      this.ends = grown;
    }
    this.parts.push(text);
    this.length += text.length;
    this.ends[this.count++] = this.length;
  }

  build(): TextColumn {
    return { text: this.parts.join(''), ends: this.ends.slice(0, this.count) };
  }
}

export const textAt = (column: TextColumn, i: number): string =>
  column.text.slice(i === 0 ? 0 : column.ends[i - 1], column.ends[i]);

/** The index in transferable form: typed arrays and joined texts, no tower objects. */
export interface TowerIndexParts {
  /** Slots of four int32: LAC, cell, position in the tower list + 1 (0 for an empty slot), unused. */
  table: Int32Array;
  numericCount: number;
  /** Hyphen-free pairs that are not plain numbers: LAC and cell texts in turn, and each pair's position. */
  textPairs: TextColumn;
  textPairPositions: Int32Array;
  /** Pairs holding a hyphen by joined text, and by pair (texts in turn). */
  hyphenJoined: TextColumn;
  hyphenJoinedPositions: Int32Array;
  hyphenPairs: TextColumn;
  hyphenPairPositions: Int32Array;
}

/** The buffers of the parts, for the transfer list of a postMessage. */
export function towerIndexTransfer(parts: TowerIndexParts): ArrayBuffer[] {
  return [
    parts.table.buffer, parts.textPairs.ends.buffer, parts.textPairPositions.buffer, parts.hyphenJoined.ends.buffer,
    parts.hyphenJoinedPositions.buffer, parts.hyphenPairs.ends.buffer, parts.hyphenPairPositions.buffer,
  ] as ArrayBuffer[];
}

/**
 * Lookup of towers by LAC and cell; every entry is a position in the tower
 * list the index was built for. Pairs of plain numbers (nearly every key)
 * sit in an open-addressing table of 16-byte slots (both ids and the
 * position side by side, so a probe reads one cache line), so a lookup
 * makes no key text and allocates nothing; other hyphen-free pairs in
 * LAC -> cell maps. A pair whose texts hold a hyphen is kept both by its
 * joined text ("LAC-CI", which can be ambiguous) and by the pair, as a map
 * of joined texts and a pair map would keep it.
 */
export class TowerIndex {
  private table: Int32Array = new Int32Array(0);
  private mask = 0;
  private numericCount = 0;
  private readonly textPairs = new Map<string, Map<string, number>>();
  private textPairCount = 0;
  private readonly hyphenJoined = new Map<string, number>();
  private readonly hyphenPairs = new Map<string, Map<string, number>>();

  constructor(
    readonly towers: TowerList,
    expectedKeys = towers.length,
  ) {
    // At most three slots in four filled: a probe mostly ends in its first slot's cache line,
    // and the table stays small enough to be cached in good part (16 MB for 700,000 keys).
    this.resize(Math.max(16, Math.ceil((expectedKeys * 4) / 3) + 1));
  }

  /** Number of distinct key texts, as a map of "LAC-CI" texts would count them. */
  get size(): number {
    return this.numericCount + this.textPairCount + this.hyphenJoined.size;
  }

  private resize(wanted: number): void {
    let capacity = 16;
    while (capacity < wanted) capacity *= 2;
    const old = this.table;
    this.table = new Int32Array(capacity * 4);
    this.mask = capacity - 1;
    for (let b = 0; b < old.length; b += 4) {
      if (old[b + 2] !== 0) {
        const s = this.slotOf(old[b], old[b + 1]) << 2;
        this.table[s] = old[b];
        this.table[s + 1] = old[b + 1];
        this.table[s + 2] = old[b + 2];
      }
    }
  }

  /** Both ids mixed into 32 bits (the finaliser of MurmurHash3), so nearby ids spread over the table. */
  private static hash(l: number, c: number): number {
    let h = Math.imul(l, 0x9e3779b1) ^ c;
    h ^= h >>> 16;
    h = Math.imul(h, 0x85ebca6b);
    h ^= h >>> 13;
    h = Math.imul(h, 0xc2b2ae35);
    h ^= h >>> 16;
    return h >>> 0;
  }

  /** The slot holding (l, c), or the empty slot where it would go. */
  private slotOf(l: number, c: number): number {
    const t = this.table;
    const mask = this.mask;
    let s = TowerIndex.hash(l, c) & mask;
    for (;;) {
      const b = s << 2;
      if (t[b + 2] === 0 || (t[b] === l && t[b + 1] === c)) return s;
      s = (s + 1) & mask;
    }
  }

  /**
   * The tower under a pair of plain numbers, as `plainTowerNumber` reads
   * them from the texts; allocates nothing.
   */
  getNumber(l: number, c: number): TowerRecord | undefined {
    const v = this.table[(this.slotOf(l, c) << 2) + 2];
    return v === 0 ? undefined : this.towers.at(v - 1);
  }

  /**
   * Adds the pair of plain numbers (l, c) for the tower at `position` unless
   * the pair is present; answers whether it was added.
   */
  addNumber(l: number, c: number, position: number): boolean {
    const b = this.slotOf(l, c) << 2;
    if (this.table[b + 2] !== 0) return false;
    this.table[b] = l;
    this.table[b + 1] = c;
    this.table[b + 2] = position + 1;
    if (++this.numericCount * 4 > (this.mask + 1) * 3) this.resize((this.mask + 1) * 2);
    return true;
  }

  /** Whether the key text of the pair (l, c) is present. */
  has(l: string, c: string): boolean {
    return this.find(l, c, true) >= 0;
  }

  /**
   * Sets the pair (l, c) to the tower at `position` of the list, replacing
   * what its key held; with `onlyIfAbsent`, leaves a present key alone.
   */
  set(l: string, c: string, position: number, onlyIfAbsent = false): void {
    if (hasHyphen(l) || hasHyphen(c)) {
      const key = `${l}-${c}`;
      if (onlyIfAbsent && this.hyphenJoined.has(key)) return;
      this.hyphenJoined.set(key, position);
      let m = this.hyphenPairs.get(l);
      if (!m) this.hyphenPairs.set(l, (m = new Map()));
      m.set(c, position);
      return;
    }
    const ln = plainTowerNumber(l);
    const cn = ln < 0 ? -1 : plainTowerNumber(c);
    if (cn >= 0) {
      const b = this.slotOf(ln, cn) << 2;
      if (this.table[b + 2] !== 0) {
        if (!onlyIfAbsent) this.table[b + 2] = position + 1;
        return;
      }
      this.table[b] = ln;
      this.table[b + 1] = cn;
      this.table[b + 2] = position + 1;
      if (++this.numericCount * 4 > (this.mask + 1) * 3) this.resize((this.mask + 1) * 2);
      return;
    }
    let m = this.textPairs.get(l);
    if (!m) this.textPairs.set(l, (m = new Map()));
    if (m.has(c)) {
      if (!onlyIfAbsent) m.set(c, position);
      return;
    }
    m.set(c, position);
    this.textPairCount++;
  }

  /**
   * The position under the pair (l, c), or -1. `joined` reads a pair holding
   * a hyphen by its joined text (the record-key rule), otherwise by the pair itself.
   */
  private find(l: string, c: string, joined: boolean): number {
    if (hasHyphen(l) || hasHyphen(c)) {
      return (joined ? this.hyphenJoined.get(`${l}-${c}`) : this.hyphenPairs.get(l)?.get(c)) ?? -1;
    }
    const ln = plainTowerNumber(l);
    const cn = ln < 0 ? -1 : plainTowerNumber(c);
    if (cn >= 0) return this.table[(this.slotOf(ln, cn) << 2) + 2] - 1;
    return this.textPairs.get(l)?.get(c) ?? -1;
  }

  private at(position: number): TowerRecord | undefined {
    return position < 0 ? undefined : this.towers.at(position);
  }

  /** The tower under the key text `${lac}-${ci}` exactly (no trimming, no integer forms). */
  getExact(lac: string, ci: string): TowerRecord | undefined {
    return this.at(this.find(lac, ci, true));
  }

  /** The tower under a key text "LAC-CI", as a map of such texts would answer. */
  get(key: string): TowerRecord | undefined {
    const at = key.indexOf('-');
    if (at < 0) return undefined;
    if (key.indexOf('-', at + 1) >= 0) return this.at(this.hyphenJoined.get(key) ?? -1);
    return this.at(this.find(key.slice(0, at), key.slice(at + 1), true));
  }

  /** The tower under the pair of texts exactly. */
  getPair(lac: string, ci: string): TowerRecord | undefined {
    return this.at(this.find(lac, ci, false));
  }

  /** The index in transferable form (see `TowerIndex.fromParts`). */
  toParts(): TowerIndexParts {
    const pairs = (maps: Map<string, Map<string, number>>) => {
      const texts = new TextColumnBuilder();
      const positions: number[] = [];
      for (const [l, m] of maps) {
        for (const [c, p] of m) {
          texts.add(l);
          texts.add(c);
          positions.push(p);
        }
      }
      return { texts: texts.build(), positions: Int32Array.from(positions) };
    };
    const text = pairs(this.textPairs);
    const hyphen = pairs(this.hyphenPairs);
    const joined = new TextColumnBuilder();
    for (const key of this.hyphenJoined.keys()) joined.add(key);
    return {
      table: this.table,
      numericCount: this.numericCount,
      textPairs: text.texts,
      textPairPositions: text.positions,
      hyphenJoined: joined.build(),
      hyphenJoinedPositions: Int32Array.from(this.hyphenJoined.values()),
      hyphenPairs: hyphen.texts,
      hyphenPairPositions: hyphen.positions,
    };
  }

  /**
   * The index `parts` describe, over `towers` (the list it was built for).
   * The table is taken as it is; the keys that are not plain numbers (few in
   * real cell plans, but a plan of letter ids has nothing else) are put back
   * into maps 20,000 at a time, with a turn of the event loop between.
   */
  static async fromParts(towers: TowerList, parts: TowerIndexParts, yieldToUi: () => Promise<void>): Promise<TowerIndex> {
    const index = new TowerIndex(towers, 0);
    index.table = parts.table;
    index.mask = parts.table.length / 4 - 1;
    index.numericCount = parts.numericCount;
    let sinceYield = 0;
    const step = async () => {
      if (++sinceYield < 20_000) return;
      sinceYield = 0;
      await yieldToUi();
    };
    const refill = async (maps: Map<string, Map<string, number>>, texts: TextColumn, positions: Int32Array) => {
      for (let k = 0; k < positions.length; k++) {
        const l = textAt(texts, 2 * k);
        let m = maps.get(l);
        if (!m) maps.set(l, (m = new Map()));
        m.set(textAt(texts, 2 * k + 1), positions[k]);
        await step();
      }
    };
    await refill(index.textPairs, parts.textPairs, parts.textPairPositions);
    index.textPairCount = parts.textPairPositions.length;
    await refill(index.hyphenPairs, parts.hyphenPairs, parts.hyphenPairPositions);
    for (let k = 0; k < parts.hyphenJoinedPositions.length; k++) {
      index.hyphenJoined.set(textAt(parts.hyphenJoined, k), parts.hyphenJoinedPositions[k]);
      await step();
    }
    return index;
  }
}

/**
 * Adds one tower's own trimmed key; returns its integer-form pair when that
 * differs ("0123-045" -> "123-45"), for the second pass.
 */
function ownKey(index: TowerIndex, tower: TowerRecord, position: number): [string, string] | null {
  const l = String(tower.lac ?? '').trim();
  const c = String(tower.ci ?? '').trim();
  if (!l || !c) return null;
  index.set(l, c, position);
  const li = leadingInteger(l);
  const ci = leadingInteger(c);
  return li !== undefined && ci !== undefined && (li !== l || ci !== c) ? [li, ci] : null;
}

/**
 * Lookup of "LAC-CI" to tower. Every tower's own trimmed key is set first
 * (a later tower's own key replaces an earlier one's); the integer forms
 * ("0123-045" -> "123-45") are added afterwards and only where no entry
 * exists, so one tower's derived key never takes over another tower's own key.
 */
export function buildTowerIndex(towers: TowerList): TowerIndex {
  const steps = towerIndexSteps(towers);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

const TOWERS_PER_STEP = 8192;

/** The same index as `buildTowerIndex`, built in steps that yield the share done. */
export function* towerIndexSteps(towers: TowerList): Generator<number, TowerIndex, void> {
  const index = new TowerIndex(towers);
  const derived: Array<[string, string, number]> = [];
  for (let i = 0; i < towers.length; i++) {
    if (i > 0 && i % TOWERS_PER_STEP === 0) yield (0.9 * i) / towers.length;
    const d = ownKey(index, towers.at(i) as TowerRecord, i);
    if (d) derived.push([d[0], d[1], i]);
  }
  for (let k = 0; k < derived.length; k++) {
    if (k > 0 && k % TOWERS_PER_STEP === 0) yield 0.9 + (0.1 * k) / derived.length;
    index.set(derived[k][0], derived[k][1], derived[k][2], true);
  }
  return index;
}

/** Builds the index in slices of `budgetMs`, giving the window a turn between them. */
export async function buildTowerIndexSliced(
  towers: TowerList,
  yieldToUi: () => Promise<void>,
  budgetMs = 12,
): Promise<TowerIndex> {
  const steps = towerIndexSteps(towers);
  let sliceStart = performance.now();
  let stepsInSlice = 0;
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    // A few steps at most per slice, whatever the clock says.
    if (++stepsInSlice >= 4 || performance.now() - sliceStart >= budgetMs) {
      await yieldToUi();
      sliceStart = performance.now();
      stepsInSlice = 0;
    }
  }
}

/** The plain number a LAC or cell value writes as it stands (no trimming), or -1. */
function plainValue(v: unknown): number {
  if (typeof v === 'string') return plainTowerNumber(v);
  if (typeof v === 'number') return Number.isInteger(v) && v >= 0 && v < 1e9 ? v : -1;
  return -1;
}

/** The tower for a LAC and cell: the trimmed texts first, then their integer forms. */
export function lookupTower(index: TowerIndex, lac: unknown, ci: unknown): TowerRecord | undefined {
  // Plain numbers as they stand (nearly every record) are their own trimmed
  // and integer forms: one probe of the table, nothing allocated.
  const ln = plainValue(lac);
  const cn = ln < 0 ? -1 : plainValue(ci);
  if (cn >= 0) return index.getNumber(ln, cn);
  if (lac === undefined || lac === null || ci === undefined || ci === null) return undefined;
  const l = typeof lac === 'string' ? lac.trim() : String(lac).trim();
  const c = typeof ci === 'string' ? ci.trim() : String(ci).trim();
  if (!l || !c) return undefined;
  const found = index.getPair(l, c);
  if (found) return found;
  const li = leadingInteger(l);
  const cInt = leadingInteger(c);
  if (li === undefined || cInt === undefined || (li === l && cInt === c)) return undefined;
  return index.getPair(li, cInt);
}

import type { TowerRecord } from './towerDatabase';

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
function plainNumber(text: string): number {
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

const EMPTY = -1;

/**
 * Lookup of towers by LAC and cell. Pairs of plain numbers (nearly every key)
 * sit in an open-addressing table of two 32-bit keys, so a lookup makes no
 * key text and allocates nothing; other hyphen-free pairs in LAC -> cell
 * maps. A pair whose texts hold a hyphen is kept both by its joined text
 * ("LAC-CI", which can be ambiguous) and by the pair, as a map of joined texts
 * and a pair map would keep it.
 */
export class TowerIndex {
  private lacs = new Int32Array(0);
  private cells = new Int32Array(0);
  /** Position in `towers` + 1 at each slot; 0 for an empty slot. */
  private slots = new Int32Array(0);
  private readonly towers: TowerRecord[] = [];
  private numericCount = 0;
  private readonly textPairs = new Map<string, Map<string, TowerRecord>>();
  private textPairCount = 0;
  private readonly hyphenJoined = new Map<string, TowerRecord>();
  private readonly hyphenPairs = new Map<string, Map<string, TowerRecord>>();

  constructor(expectedKeys = 0) {
    this.resize(Math.max(16, expectedKeys * 2));
  }

  /** Number of distinct key texts, as a map of "LAC-CI" texts would count them. */
  get size(): number {
    return this.numericCount + this.textPairCount + this.hyphenJoined.size;
  }

  private resize(wanted: number): void {
    let capacity = 16;
    while (capacity < wanted) capacity *= 2;
    const { lacs, cells, slots } = this;
    this.lacs = new Int32Array(capacity);
    this.cells = new Int32Array(capacity);
    this.slots = new Int32Array(capacity);
    for (let s = 0; s < slots.length; s++) {
      if (slots[s] !== 0) this.place(lacs[s], cells[s], slots[s]);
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
    const mask = this.slots.length - 1;
    let s = TowerIndex.hash(l, c) & mask;
    while (this.slots[s] !== 0 && (this.lacs[s] !== l || this.cells[s] !== c)) s = (s + 1) & mask;
    return s;
  }

  private place(l: number, c: number, value: number): void {
    const s = this.slotOf(l, c);
    this.lacs[s] = l;
    this.cells[s] = c;
    this.slots[s] = value;
  }

  private numeric(l: number, c: number): TowerRecord | undefined {
    const v = this.slots[this.slotOf(l, c)];
    return v === 0 ? undefined : this.towers[v - 1];
  }

  /** Whether the key text of the pair (l, c) is present. */
  has(l: string, c: string): boolean {
    return this.find(l, c, true) !== undefined;
  }

  /**
   * Sets the pair (l, c) to `tower`, replacing what its key held; with
   * `onlyIfAbsent`, leaves a present key alone.
   */
  set(l: string, c: string, tower: TowerRecord, onlyIfAbsent = false): void {
    if (hasHyphen(l) || hasHyphen(c)) {
      const key = `${l}-${c}`;
      if (onlyIfAbsent && this.hyphenJoined.has(key)) return;
      this.hyphenJoined.set(key, tower);
      let m = this.hyphenPairs.get(l);
      if (!m) this.hyphenPairs.set(l, (m = new Map()));
      m.set(c, tower);
      return;
    }
    const ln = plainNumber(l);
    const cn = ln < 0 ? -1 : plainNumber(c);
    if (cn >= 0) {
      const s = this.slotOf(ln, cn);
      if (this.slots[s] !== 0) {
        if (!onlyIfAbsent) this.towers[this.slots[s] - 1] = tower;
        return;
      }
      this.towers.push(tower);
      this.lacs[s] = ln;
      this.cells[s] = cn;
      this.slots[s] = this.towers.length;
      if (++this.numericCount * 2 > this.slots.length) this.resize(this.slots.length * 2);
      return;
    }
    let m = this.textPairs.get(l);
    if (!m) this.textPairs.set(l, (m = new Map()));
    if (m.has(c)) {
      if (!onlyIfAbsent) m.set(c, tower);
      return;
    }
    m.set(c, tower);
    this.textPairCount++;
  }

  /**
   * The tower under the pair (l, c). `joined` reads a pair holding a hyphen
   * by its joined text (the record-key rule), otherwise by the pair itself.
   */
  private find(l: string, c: string, joined: boolean): TowerRecord | undefined {
    if (hasHyphen(l) || hasHyphen(c)) {
      return joined ? this.hyphenJoined.get(`${l}-${c}`) : this.hyphenPairs.get(l)?.get(c);
    }
    const ln = plainNumber(l);
    const cn = ln < 0 ? -1 : plainNumber(c);
    if (cn >= 0) return this.numeric(ln, cn);
    return this.textPairs.get(l)?.get(c);
  }

  /** The tower under the key text `${lac}-${ci}` exactly (no trimming, no integer forms). */
  getExact(lac: string, ci: string): TowerRecord | undefined {
    return this.find(lac, ci, true);
  }

  /** The tower under a key text "LAC-CI", as a map of such texts would answer. */
  get(key: string): TowerRecord | undefined {
    const at = key.indexOf('-');
    if (at < 0) return undefined;
    if (key.indexOf('-', at + 1) >= 0) return this.hyphenJoined.get(key);
    return this.find(key.slice(0, at), key.slice(at + 1), true);
  }

  /** The tower under the pair of texts exactly. */
  getPair(lac: string, ci: string): TowerRecord | undefined {
    return this.find(lac, ci, false);
  }
}

/**
 * Adds one tower's own trimmed key; returns its integer-form pair when that
 * differs ("0123-045" -> "123-45"), for the second pass.
 */
function ownKey(index: TowerIndex, tower: TowerRecord): [string, string] | null {
  const l = String(tower.lac ?? '').trim();
  const c = String(tower.ci ?? '').trim();
  if (!l || !c) return null;
  index.set(l, c, tower);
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
export function buildTowerIndex(towers: readonly TowerRecord[]): TowerIndex {
  const index = new TowerIndex(towers.length);
  const derived: Array<[string, string, TowerRecord]> = [];
  for (const tower of towers) {
    const d = ownKey(index, tower);
    if (d) derived.push([d[0], d[1], tower]);
  }
  for (const [li, ci, tower] of derived) index.set(li, ci, tower, true);
  return index;
}

const TOWERS_PER_STEP = 8192;

/** The same index as `buildTowerIndex`, built in steps that yield the share done. */
export function* towerIndexSteps(towers: readonly TowerRecord[]): Generator<number, TowerIndex, void> {
  const index = new TowerIndex(towers.length);
  const derived: Array<[string, string, TowerRecord]> = [];
  for (let i = 0; i < towers.length; i++) {
    if (i > 0 && i % TOWERS_PER_STEP === 0) yield (0.9 * i) / towers.length;
    const d = ownKey(index, towers[i]);
    if (d) derived.push([d[0], d[1], towers[i]]);
  }
  for (let k = 0; k < derived.length; k++) {
    if (k > 0 && k % TOWERS_PER_STEP === 0) yield 0.9 + (0.1 * k) / derived.length;
    index.set(derived[k][0], derived[k][1], derived[k][2], true);
  }
  return index;
}

/** Builds the index in slices of `budgetMs`, giving the window a turn between them. */
export async function buildTowerIndexSliced(
  towers: readonly TowerRecord[],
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

/** The tower for a LAC and cell: the trimmed texts first, then their integer forms. */
export function lookupTower(index: TowerIndex, lac: unknown, ci: unknown): TowerRecord | undefined {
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

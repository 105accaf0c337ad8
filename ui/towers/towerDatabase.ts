// Cell-site (tower) database: the row reader for the per-operator JSON files
// that ship in the asset table, and the loader that fetches them.
// No React here: the loader and parser also run in tests and the benchmark.

export interface TowerRecord {
  id: string;
  lac: string;
  ci: string;
  latitude: number;
  longitude: number;
  address?: string;
  operator?: string;
  technology?: string;
  azimuth?: number;
  beamWidth?: number;
  radiusKm?: number;
}

export interface TowerDatabaseManifest {
  operators?: Record<string, string[]>;
  files?: string[];
  description?: string;
}

/** The key of a tower: its LAC and cell joined by a hyphen, nothing added or removed. */
export function lacCellId(tower: Pick<TowerRecord, 'lac' | 'ci'>): string {
  return `${tower.lac}-${tower.ci}`;
}

export const towerDatabaseBasePath = './tower-database/';

type TowerValue = string | number | boolean;
type TowerRow = Record<string, unknown>;

const LAC_ALIASES = ['lac', 'LAC', 'locationareacode', 'location_area_code', 'TAC', 'tac'];
const TAC_ALIASES = ['TAC', 'tac'];
const FULL_CELL_ALIASES = ['CellID', 'cellid_full', 'ECI', 'eci'];
const CELL_ALIASES = ['CELLID', 'cellid', 'CI', 'ci', 'cell_id', 'celltowerid'];
const ENODEB_ALIASES = ['EnodeID', 'enodeid', 'eNodeB', 'enodeb'];
const LATITUDE_ALIASES = ['latitude', 'lat', 'Latitude', 'LATITUDE'];
const LONGITUDE_ALIASES = ['longitude', 'lon', 'lng', 'Longitude', 'LONGITUDE'];
const ADDRESS_ALIASES = ['address', 'siteaddress', 'ADDRESS', 'Address'];
const OPERATOR_ALIASES = ['operator', 'Operator'];
const TECHNOLOGY_ALIASES = ['technology', 'tech', 'radio', '2G/3G/4G'];

/** Keys under which a file may wrap its row array, in the order they are tried. */
const ROW_ARRAY_KEYS = ['towers', 'data', 'records', 'rows', 'items', 'cells'];

const hasOwn = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);
const isPresent = (v: unknown) => v !== null && v !== undefined && v !== '';

// Case-blind alias sets are the same for every row; build each once.
const foldedAliasCache = new Map<readonly string[], Set<string>>();
function foldedAliases(aliases: readonly string[]): Set<string> {
  let set = foldedAliasCache.get(aliases);
  if (!set) {
    set = new Set(aliases.map((a) => a.toLowerCase().replace(/_/g, '')));
    foldedAliasCache.set(aliases, set);
  }
  return set;
}

/**
 * First value of the row under one of the aliases: exact keys in alias order,
 * then a case- and underscore-blind pass in the row's own column order.
 */
export function getTowerField(row: TowerRow, aliases: readonly string[]): TowerValue | undefined {
  for (const alias of aliases) {
    if (hasOwn(row, alias) && isPresent(row[alias])) return row[alias] as TowerValue;
  }
  const folded = foldedAliases(aliases);
  for (const key of Object.keys(row)) {
    if (folded.has(key.toLowerCase().replace(/_/g, '')) && isPresent(row[key])) {
      return row[key] as TowerValue;
    }
  }
  return undefined;
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));


/** Rows of a parsed file: a bare array, or the array under the first wrapper key present. */
function rowArray(parsed: unknown): unknown[] {
  if (Array.isArray(parsed)) return parsed;
  if (parsed && typeof parsed === 'object') {
    for (const key of ROW_ARRAY_KEYS) {
      if (hasOwn(parsed, key)) {
        const rows = (parsed as Record<string, unknown>)[key];
        return Array.isArray(rows) ? rows : [];
      }
    }
  }
  return [];
}

function asRow(v: unknown): TowerRow {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as TowerRow) : {};
}

// Field order of a row plan.
const FIELD_ALIASES = [
  LAC_ALIASES, TAC_ALIASES, FULL_CELL_ALIASES, CELL_ALIASES, ENODEB_ALIASES,
  LATITUDE_ALIASES, LONGITUDE_ALIASES, ADDRESS_ALIASES, OPERATOR_ALIASES, TECHNOLOGY_ALIASES,
] as const;
const [F_LAC, F_TAC, F_FULL, F_CELL, F_ENB, F_LAT, F_LON, F_ADDRESS, F_OPERATOR, F_TECH] = FIELD_ALIASES.map((_, i) => i);

/**
 * For each logical field, the row's keys in the order getTowerField tries
 * them: exact aliases in alias order, then case-blind matches in column
 * order. Rows of one file nearly always share their columns, so the plan is
 * made once per column layout instead of scanning every row ten times.
 */
type RowPlan = string[][];
const foldedKeyCache = new Map<string, string>();
function foldKey(key: string): string {
  let f = foldedKeyCache.get(key);
  if (f === undefined) {
    f = key.toLowerCase().replace(/_/g, '');
    if (foldedKeyCache.size > 10_000) foldedKeyCache.clear();
    foldedKeyCache.set(key, f);
  }
  return f;
}
function buildPlan(row: TowerRow, keys: string[]): RowPlan {
  return FIELD_ALIASES.map((aliases) => {
    const folded = foldedAliases(aliases);
    const exact = aliases.filter((a) => hasOwn(row, a));
    return [...exact, ...keys.filter((k) => folded.has(foldKey(k)))];
  });
}
let lastKeys: string[] = [];
let lastPlan: RowPlan | null = null;
function planFor(row: TowerRow): RowPlan {
  if (lastPlan) {
    let i = 0;
    let same = true;
    for (const k in row) {
      if (k !== lastKeys[i++]) {
        same = false;
        break;
      }
    }
    if (same && i === lastKeys.length) return lastPlan;
  }
  lastKeys = Object.keys(row);
  lastPlan = buildPlan(row, lastKeys);
  return lastPlan;
}
function pick(row: TowerRow, candidates: string[]): TowerValue | undefined {
  for (let i = 0; i < candidates.length; i++) {
    const v = row[candidates[i]];
    if (isPresent(v)) return v as TowerValue;
  }
  return undefined;
}

/** Receives each tower a row gives: its fields ('' for an absent text) and the row's position in its file. */
export type TowerSink = (
  lac: string,
  ci: string,
  latitude: number,
  longitude: number,
  address: string,
  operator: string,
  technology: string,
  position: number,
) => void;

/** Whether a text has nothing `trim` or the quote rule could take away at either end (the usual case, tested cheaply). */
const plainEnds = (t: string, quote: boolean) => {
  const a = t.charCodeAt(0);
  const b = t.charCodeAt(t.length - 1);
  return a > 32 && a < 127 && b > 32 && b < 127 && !(quote && (a === 34 || b === 34));
};
const trimText = (t: string) => (t === '' || plainEnds(t, false) ? t : t.trim());

/** Coordinates: commas removed, the leading decimal number read, trailing text ignored. */
function readCoordinate(v: TowerValue | undefined): number {
  if (v === undefined) return NaN;
  // A number reads as its own text would (that text of -0 is "0").
  if (typeof v === 'number') return v === 0 ? 0 : v;
  const t = String(v);
  return parseFloat(t.indexOf(',') < 0 ? t : t.replace(/,/g, ''));
}

/** Hands the towers of one source row to `sink`. */
export function readRowTowers(raw: unknown, position: number, sink: TowerSink): void {
  const row = asRow(raw);
  const plan = planFor(row);
  let lac = trimText(text(pick(row, plan[F_LAC])));
  if (!lac) lac = trimText(text(pick(row, plan[F_TAC])));

  const full = pick(row, plan[F_FULL]);
  const short = pick(row, plan[F_CELL]);
  const enb = pick(row, plan[F_ENB]);
  let cell = trimText(text(full));
  if (!cell) cell = trimText(text(short));

  const latitude = readCoordinate(pick(row, plan[F_LAT]));
  const longitude = readCoordinate(pick(row, plan[F_LON]));
  if (!lac || !cell || Number.isNaN(latitude) || Number.isNaN(longitude)) return;
  // A coordinate outside the globe is as unusable as a missing one (a "23,8103"
  // latitude reads as 238103 once its comma is removed).
  if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180)) return;

  const rawAddress = text(pick(row, plan[F_ADDRESS]));
  const address = rawAddress === '' || plainEnds(rawAddress, true) ? rawAddress : rawAddress.replace(/^[\s"]+|[\s"]+$/g, '');
  const operator = trimText(text(pick(row, plan[F_OPERATOR])));
  const technology = trimText(text(pick(row, plan[F_TECH])));

  sink(lac, cell, latitude, longitude, address, operator, technology, position);
  if (full !== undefined && short !== undefined && text(full) !== text(short)) {
    sink(lac, trimText(text(short)), latitude, longitude, address, operator, technology, position);
  }
  if (enb !== undefined && short !== undefined && isNumeric(enb) && isNumeric(short)) {
    const eci = String(Math.floor(256 * Number(enb) + Number(short)));
    if (eci !== cell) sink(lac, eci, latitude, longitude, address, operator, technology, position);
  }
}

/**
 * The id a tower of the loaded files gets: the file's load stamp, its row and
 * its cell. `towerJsonIds(stamp)` gives the ids of one file's towers.
 */
export const towerJsonIds = (stamp: number) => {
  const prefix = `tower_json_${stamp}_`;
  return (position: number, ci: string) => `${prefix}${position}_${ci}`;
};

/** A sink that appends tower objects to `out`. */
function towerObjectsInto(out: TowerRecord[], stamp: number): TowerSink {
  const idOf = towerJsonIds(stamp);
  return (lac, ci, latitude, longitude, address, operator, technology, position) => {
    const tower: TowerRecord = { id: idOf(position, ci), lac, ci, latitude, longitude };
    if (address) tower.address = address;
    if (operator) tower.operator = operator;
    if (technology) tower.technology = technology;
    out.push(tower);
  };
}

function isNumeric(v: TowerValue): boolean {
  if (typeof v === 'number') return Number.isFinite(v);
  const t = String(v).trim();
  return t !== '' && Number.isFinite(Number(t));
}

/** Where the loader's messages go: the console here, the page's console from a worker. */
export type TowerLogLevel = 'log' | 'warn' | 'error';
export type TowerLog = (level: TowerLogLevel, ...args: unknown[]) => void;
const consoleLog: TowerLog = (level, ...args) => console[level](...args);

function parseRows(textContent: string, fileName: string, log: TowerLog = consoleLog): unknown[] | null {
  try {
    return rowArray(JSON.parse(textContent));
  } catch (err) {
    log('warn', `⚠️ Invalid JSON in ${fileName}:`, err instanceof Error ? err.message : err);
    return null;
  }
}

/** Towers of one JSON tower file; an unreadable file gives an empty list. */
export function parseTowerJson(textContent: string, fileName: string): TowerRecord[] {
  const rows = parseRows(textContent, fileName);
  if (!rows || rows.length === 0) return [];
  const towers: TowerRecord[] = [];
  const sink = towerObjectsInto(towers, Date.now());
  for (let i = 0; i < rows.length; i++) readRowTowers(rows[i], i, sink);
  return towers;
}

const ROWS_PER_SLICE = 20_000;
/** Rows parsed by one JSON.parse call when a file is read in slices. */
const ROWS_PER_BATCH = 2_000;
/** Characters scanned between two turns of the event loop. */
const CHARS_PER_STEP = 1 << 20;

const WRAPPED_ARRAY = /^\s*\{\s*"(towers|data|records|rows|items|cells)"\s*:\s*\[/;
const isBlank = (text: string, from: number, to: number) => {
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c !== 32 && c !== 10 && c !== 13 && c !== 9) return false;
  }
  return true;
};

/**
 * The separating commas and the closing bracket of the JSON array that opens
 * at `open`, scanned in steps (strings skipped whole); null when the brackets
 * never close.
 */
function* arrayLayout(text: string, open: number): Generator<void, { commas: number[]; close: number } | null, void> {
  const commas: number[] = [];
  let depth = 1;
  let nextStep = open + CHARS_PER_STEP;
  for (let i = open + 1; i < text.length; i++) {
    if (i >= nextStep) {
      nextStep = i + CHARS_PER_STEP;
      yield;
    }
    const c = text.charCodeAt(i);
    if (c === 34 /* " */) {
      // Jump to the closing quote: one preceded by an even run of backslashes.
      let j = i;
      for (;;) {
        j = text.indexOf('"', j + 1);
        if (j < 0) return null;
        let k = j - 1;
        while (text.charCodeAt(k) === 92) k--;
        if ((j - 1 - k) % 2 === 0) break;
      }
      i = j;
    } else if (c === 91 /* [ */ || c === 123 /* { */) depth++;
    else if (c === 93 /* ] */ || c === 125 /* } */) {
      if (--depth === 0) return c === 93 ? { commas, close: i } : null;
    } else if (c === 44 /* , */ && depth === 1) commas.push(i);
  }
  return null;
}

/**
 * The rows of a tower file read in slices: a bare array, or an object whose
 * one member is a row array under a wrapper key, is cut at its top-level
 * commas and parsed a batch of rows at a time, giving the event loop a turn
 * between batches. Anything else, and any text a batch cannot parse, goes
 * to one JSON.parse of the whole text, so the answer (and the warning for a
 * broken file) is always that of `parseRows`.
 */
async function parseRowsYielding(
  textContent: string,
  fileName: string,
  yieldToUi: () => Promise<void>,
  log: TowerLog = consoleLog,
): Promise<unknown[] | null> {
  let open = -1;
  let tailOk: (after: number) => boolean = () => false;
  const first = textContent.search(/\S/);
  if (first >= 0 && textContent.charCodeAt(first) === 91) {
    open = first;
    tailOk = (after) => isBlank(textContent, after, textContent.length);
  } else {
    const m = WRAPPED_ARRAY.exec(textContent.slice(0, 200));
    if (m) {
      open = m[0].length - 1;
      tailOk = (after) => {
        const rest = textContent.slice(after).trim();
        return rest === '}';
      };
    }
  }
  if (open < 0) return parseRows(textContent, fileName, log);
  const steps = arrayLayout(textContent, open);
  let layout: { commas: number[]; close: number } | null;
  for (;;) {
    const r = steps.next();
    if (r.done) {
      layout = r.value;
      break;
    }
    await yieldToUi();
  }
  if (!layout || !tailOk(layout.close + 1)) return parseRows(textContent, fileName, log);
  const { commas, close } = layout;
  const empty = commas.length === 0 && isBlank(textContent, open + 1, close);
  const expected = empty ? 0 : commas.length + 1;
  const rows: unknown[] = [];
  try {
    // Element k runs from just after separator k - 1 (or the bracket) to separator k (or the closing bracket).
    for (let k = 0; k < expected; k += ROWS_PER_BATCH) {
      if (k > 0) await yieldToUi();
      const last = Math.min(expected, k + ROWS_PER_BATCH) - 1;
      const from = k === 0 ? open + 1 : commas[k - 1] + 1;
      const to = last === commas.length ? close : commas[last];
      const batch = JSON.parse(`[${textContent.slice(from, to)}]`) as unknown[];
      for (let i = 0; i < batch.length; i++) rows.push(batch[i]);
    }
  } catch {
    return parseRows(textContent, fileName, log);
  }
  return rows.length === expected ? rows : parseRows(textContent, fileName, log);
}

/** The towers of parsed rows, in steps of ROWS_PER_SLICE rows. */
function* rowTowerSteps(rows: unknown[], towers: TowerRecord[]): Generator<void, void, void> {
  const sink = towerObjectsInto(towers, Date.now());
  for (let start = 0; start < rows.length; start += ROWS_PER_SLICE) {
    if (start > 0) yield;
    const end = Math.min(rows.length, start + ROWS_PER_SLICE);
    for (let i = start; i < end; i++) readRowTowers(rows[i], i, sink);
  }
}

/** Runs steps to their end at once. */
function runSteps<T>(steps: Generator<void, T, void>): T {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/** Runs steps with a turn of the event loop between two. */
async function runStepsYielding<T>(steps: Generator<void, T, void>, yieldToUi: () => Promise<void>): Promise<T> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    await yieldToUi();
  }
}

const DECODE_CHUNK = 1 << 20;

/**
 * UTF-8 text of the bytes, decoded about a megabyte at a time with a turn of
 * the event loop between. Pieces end before the lead byte of a letter cut
 * at the chunk end; only the first piece drops a byte-order mark, as one
 * decode of the whole would.
 */
export async function decodeYielding(bytes: Uint8Array, yieldToUi: () => Promise<void>): Promise<string> {
  if (bytes.byteLength <= DECODE_CHUNK) return new TextDecoder('utf-8').decode(bytes);
  const parts: string[] = [];
  const later = new TextDecoder('utf-8', { ignoreBOM: true });
  let at = 0;
  while (at < bytes.byteLength) {
    let end = Math.min(bytes.byteLength, at + DECODE_CHUNK);
    if (end < bytes.byteLength) {
      // Back over continuation bytes (10xxxxxx) to the letter's lead byte.
      let k = end;
      while (k > end - 4 && k > at && (bytes[k] & 0xc0) === 0x80) k--;
      if (k > at && (bytes[k] & 0xc0) !== 0x80) end = k;
    }
    if (at > 0) await yieldToUi();
    parts.push((at === 0 ? new TextDecoder('utf-8') : later).decode(bytes.subarray(at, end)));
    at = end;
  }
  return parts.join('');
}

/** Rows of a tower file in slices (exported for the tests of the sliced reading). */
export const readTowerRowsInSlices = parseRowsYielding;

export interface TowerLoadOptions {
  /** Defaults to the page's fetch (the application scheme inside the desktop host). */
  fetch?: (url: string, init?: { signal?: AbortSignal }) => Promise<Response>;
  /** Address of the interface page; the first base is resolved against it. */
  pageUrl?: string;
  /** How the loader gives the window a turn between files; a zero-delay timer by default. */
  yieldToUi?: () => Promise<void>;
  /**
   * Ends the load when it aborts (its owner is gone): the requests are
   * cancelled, the slices stop at their next turn, and the load rejects with
   * the signal's reason without logging anything.
   */
  signal?: AbortSignal;
}

/** The window's turn of a load that stops at the first turn after `signal` aborts. */
export function abortableTurn(yieldToUi: () => Promise<void>, signal: AbortSignal | undefined): () => Promise<void> {
  if (!signal) return yieldToUi;
  return async () => {
    signal.throwIfAborted();
    await yieldToUi();
    signal.throwIfAborted();
  };
}

const FALLBACK_FILE_NAMES = ['tower-database.json', 'towers.json', 'tower_db.json'];

const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function defaultPageUrl(): string | undefined {
  if (typeof document !== 'undefined' && document.baseURI) return document.baseURI;
  if (typeof location !== 'undefined') return location.href;
  return undefined;
}

function candidateBases(pageUrl: string | undefined): string[] {
  let resolved = towerDatabaseBasePath;
  if (pageUrl) {
    try {
      resolved = new URL('tower-database/', pageUrl).href;
    } catch {
      // An unusable page address leaves the relative form.
    }
  }
  return [resolved, towerDatabaseBasePath, './tower-database/', '/tower-database/'];
}

/** File names of the manifest: operators in key order, then array order, each name once. */
export function manifestFileNames(manifest: unknown): string[] {
  const m = (manifest && typeof manifest === 'object' ? manifest : {}) as TowerDatabaseManifest;
  const ops = m.operators;
  if (ops && typeof ops === 'object' && !Array.isArray(ops)) {
    const names: string[] = [];
    const seen = new Set<string>();
    for (const list of Object.values(ops)) {
      if (!Array.isArray(list)) continue;
      for (const name of list) {
        if (typeof name !== 'string' || !name || seen.has(name)) continue;
        seen.add(name);
        names.push(name);
      }
    }
    console.log(`📋 Manifest (operators: ${Object.keys(ops).join(', ')}): ${names.length} JSON files`);
    return names;
  }
  const files = Array.isArray(m.files) ? m.files.filter((n): n is string => typeof n === 'string') : [];
  console.log(`📋 Manifest loaded: ${files.length} files listed`);
  return files;
}

/** The text of a fetched tower file, or null with the reason logged when it is no tower JSON (`text` null: too small to read). */
export function towerFileText(name: string, bytes: Uint8Array, text: string | null, log: TowerLog): string | null {
  if (text === null) {
    log('warn', `⚠️ File too small (${bytes.byteLength} bytes): ${name}`);
    return null;
  }
  if (text.length < 10) {
    log('warn', `⚠️ Empty or invalid content: ${name}`);
    return null;
  }
  if (text.trimStart().startsWith('<')) {
    log('warn', `⚠️ Got HTML instead of JSON: ${name} (likely 404 page)`);
    return null;
  }
  return text;
}

/** Logs that a file gave no towers, with its first row's keys. */
export function logNoTowersIn(name: string, firstRow: unknown, log: TowerLog): void {
  const keys = firstRow && typeof firstRow === 'object' ? Object.keys(firstRow) : [];
  log('warn', `⚠️ No valid rows in ${name}; first row keys:`, keys);
  log('warn', `⚠️ No valid tower data found in ${name}`);
}

/**
 * Reads one tower file at once (on a worker), handing its towers to `sink`;
 * answers how many it gave. Failures are logged and give none.
 */
export function readTowerFile(name: string, bytes: Uint8Array, sink: TowerSink, log: TowerLog): number {
  let count = 0;
  const counted: TowerSink = (...fields) => {
    count++;
    sink(...fields);
  };
  try {
    const text = towerFileText(name, bytes, bytes.byteLength < 10 ? null : new TextDecoder('utf-8').decode(bytes), log);
    if (text === null) return 0;
    const rows = parseRows(text, name, log);
    if (rows) for (let i = 0; i < rows.length; i++) readRowTowers(rows[i], i, counted);
    if (count === 0) logNoTowersIn(name, rows?.[0], log);
    else log('log', `✅ Loaded ${count} towers from ${name}`);
    return count;
  } catch (err) {
    log('error', `❌ Failed to load ${name}:`, err);
    return 0;
  }
}

/**
 * Reads fetched tower files one after another, keeping the first tower of
 * each key in load order, at once or in slices that give the window a turn.
 * A file that cannot be read is logged and adds nothing; whatever came
 * before stays.
 */
export class TowerFileCollector {
  private readonly result: TowerRecord[] = [];
  // Keys seen so far, as LAC -> cells, so a million towers need no key texts.
  private readonly seenKeys = new Map<string, Set<string>>();
  private readonly seenHyphenKeys = new Set<string>();
  private readonly loadedNames: string[] = [];

  constructor(private readonly log: TowerLog = consoleLog) {}

  /** Whether the file gave towers; logs why not. */
  private gave(name: string, towers: TowerRecord[], firstRow: unknown): boolean {
    if (towers.length > 0) return true;
    logNoTowersIn(name, firstRow, this.log);
    return false;
  }

  /** First tower of each key wins, in load order; in steps so no single pass over a large file holds the window. */
  private *keepSteps(name: string, towers: TowerRecord[]): Generator<void, void, void> {
    const { result, seenKeys, seenHyphenKeys } = this;
    for (let t = 0; t < towers.length; t++) {
      if (t > 0 && t % ROWS_PER_SLICE === 0) yield;
      const tower = towers[t];
      // A key text with more than one hyphen can only clash with another such text.
      if (tower.lac.includes('-') || tower.ci.includes('-')) {
        const key = lacCellId(tower);
        if (seenHyphenKeys.has(key)) continue;
        seenHyphenKeys.add(key);
        result.push(tower);
        continue;
      }
      let cells = seenKeys.get(tower.lac);
      if (!cells) seenKeys.set(tower.lac, (cells = new Set()));
      if (cells.has(tower.ci)) continue;
      cells.add(tower.ci);
      result.push(tower);
    }
    this.loadedNames.push(name);
    this.log('log', `✅ Loaded ${towers.length} towers from ${name}`);
  }

  /** Reads one file at once. */
  addFile(name: string, bytes: Uint8Array): void {
    try {
      const text = towerFileText(name, bytes, bytes.byteLength < 10 ? null : new TextDecoder('utf-8').decode(bytes), this.log);
      if (text === null) return;
      const rows = parseRows(text, name, this.log);
      const towers: TowerRecord[] = [];
      if (rows) runSteps(rowTowerSteps(rows, towers));
      if (!this.gave(name, towers, rows?.[0])) return;
      runSteps(this.keepSteps(name, towers));
    } catch (err) {
      this.log('error', `❌ Failed to load ${name}:`, err);
    }
  }

  /** Reads one file in slices with a turn of the event loop between; an aborted `signal` ends it unlogged. */
  async addFileYielding(name: string, bytes: Uint8Array, yieldToUi: () => Promise<void>, signal?: AbortSignal): Promise<void> {
    try {
      const text = towerFileText(name, bytes, bytes.byteLength < 10 ? null : await decodeYielding(bytes, yieldToUi), this.log);
      if (text === null) return;
      await yieldToUi();
      const rows = await parseRowsYielding(text, name, yieldToUi, this.log);
      const towers: TowerRecord[] = [];
      if (rows && rows.length > 0) {
        await yieldToUi();
        await runStepsYielding(rowTowerSteps(rows, towers), yieldToUi);
      }
      if (!this.gave(name, towers, rows?.[0])) return;
      await runStepsYielding(this.keepSteps(name, towers), yieldToUi);
    } catch (err) {
      signal?.throwIfAborted();
      this.log('error', `❌ Failed to load ${name}:`, err);
    }
  }

  /** The towers kept, with the summary logged. */
  finish(): TowerRecord[] {
    if (this.result.length === 0) {
      this.log('warn', '⚠️ No Tower Database JSON files found in public/tower-database folder');
      return [];
    }
    this.log(
      'log',
      `✅ Loaded ${this.result.length} unique towers from ${this.loadedNames.length} file(s): ${this.loadedNames.join(', ')}`,
    );
    return this.result;
  }
}

/**
 * Fetches the manifest and every tower file it lists, handing each file's
 * bytes to `take` in order; `filesAhead` files are requested at a time. A file
 * that cannot be fetched is logged and skipped. Once `options.signal` aborts,
 * rejects with its reason and logs nothing more.
 */
export async function fetchTowerFiles(
  options: TowerLoadOptions,
  take: (name: string, bytes: Uint8Array) => Promise<void> | void,
  filesAhead = 1,
): Promise<void> {
  const { signal } = options;
  const fetchFn = options.fetch ?? ((url: string, init?: { signal?: AbortSignal }) => fetch(url, init));
  const get = (url: string) => (signal ? fetchFn(url, { signal }) : fetchFn(url));
  const yieldToUi = abortableTurn(options.yieldToUi ?? zeroDelay, signal);
  signal?.throwIfAborted();
  const bases = candidateBases(options.pageUrl ?? defaultPageUrl());
  let base: string | undefined;
  let manifestResponse: Response | undefined;
  const tried: string[] = [];
  for (const candidate of bases) {
    const url = candidate + 'manifest.json';
    tried.push(url);
    try {
      const res = await get(url);
      signal?.throwIfAborted();
      if (res.ok) {
        base = candidate;
        manifestResponse = res;
        break;
      }
    } catch {
      signal?.throwIfAborted();
      // Try the next base.
    }
  }
  if (!base) {
    base = bases[0];
    console.warn(`⚠️ Manifest not found. Tried: ${tried.join(', ')}`);
  }

  let names: string[] = [];
  if (manifestResponse) {
    try {
      names = manifestFileNames(JSON.parse(await manifestResponse.text()));
    } catch (err) {
      signal?.throwIfAborted();
      console.warn('⚠️ Error loading manifest:', err);
      names = [];
    }
  }
  names = names.filter((n) => n.toLowerCase().endsWith('.json'));
  if (names.length === 0) names = [...FALLBACK_FILE_NAMES];

  // Up to `ahead` files are requested at once; each is taken in manifest order.
  type Fetched = { ok: true; bytes: Uint8Array } | { ok: false; status: number };
  const requested: Array<Promise<Fetched>> = [];
  const request = (name: string): Promise<Fetched> =>
    get(base + encodeURIComponent(name)).then(async (res): Promise<Fetched> =>
      res.ok ? { ok: true, bytes: new Uint8Array(await res.arrayBuffer()) } : { ok: false, status: res.status },
    );
  const ahead = Math.max(1, filesAhead);
  for (let k = 0; k < names.length; k++) {
    while (requested.length < Math.min(names.length, k + ahead)) {
      signal?.throwIfAborted();
      const p = request(names[requested.length]);
      // Settled here so a failure waits for its turn in order without an unhandled rejection.
      p.catch(() => {});
      requested.push(p);
    }
    const name = names[k];
    try {
      const got = await requested[k];
      signal?.throwIfAborted();
      if (!got.ok) {
        console.warn(`⚠️ File not found or error: ${name} (status ${got.status})`);
        continue;
      }
      await take(name, got.bytes);
    } catch (err) {
      signal?.throwIfAborted();
      console.error(`❌ Failed to load ${name}:`, err);
    } finally {
      delete requested[k];
    }
    await yieldToUi();
  }
}

/**
 * Loads every tower file the manifest lists, in order, keeping the first tower
 * of each key, in slices on this thread. Any failure is logged and gives fewer
 * towers; it rejects only once `options.signal` aborts, with its reason.
 */
export async function loadTowerDatabaseFromAssets(options: TowerLoadOptions = {}): Promise<TowerRecord[]> {
  const { signal } = options;
  const yieldToUi = abortableTurn(options.yieldToUi ?? zeroDelay, signal);
  const collector = new TowerFileCollector();
  try {
    await fetchTowerFiles(options, (name, bytes) => collector.addFileYielding(name, bytes, yieldToUi, signal));
  } catch (err) {
    signal?.throwIfAborted();
    console.error('❌ Error loading Tower Database from public folder:', err);
    return [];
  }
  signal?.throwIfAborted();
  return collector.finish();
}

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

/** Coordinates: commas removed, the leading decimal number read, trailing text ignored. */
function readCoordinate(v: TowerValue | undefined): number {
  if (v === undefined) return NaN;
  return parseFloat(String(v).replace(/,/g, ''));
}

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

/** Appends the towers of one source row to `out`. */
function pushRowTowers(raw: unknown, position: number, stamp: number, out: TowerRecord[]): void {
  const row = asRow(raw);
  const plan = planFor(row);
  let lac = text(pick(row, plan[F_LAC])).trim();
  if (!lac) lac = text(pick(row, plan[F_TAC])).trim();

  const full = pick(row, plan[F_FULL]);
  const short = pick(row, plan[F_CELL]);
  const enb = pick(row, plan[F_ENB]);
  let cell = text(full).trim();
  if (!cell) cell = text(short).trim();

  const latitude = readCoordinate(pick(row, plan[F_LAT]));
  const longitude = readCoordinate(pick(row, plan[F_LON]));
  if (!lac || !cell || Number.isNaN(latitude) || Number.isNaN(longitude)) return;
  // A coordinate outside the globe is as unusable as a missing one (a "23,8103"
  // latitude reads as 238103 once its comma is removed).
  if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180)) return;

  const address = text(pick(row, plan[F_ADDRESS])).replace(/^[\s"]+|[\s"]+$/g, '');
  const operator = text(pick(row, plan[F_OPERATOR])).trim();
  const technology = text(pick(row, plan[F_TECH])).trim();

  const emit = (ci: string) => {
    const tower: TowerRecord = { id: `tower_json_${stamp}_${position}_${ci}`, lac, ci, latitude, longitude };
    if (address) tower.address = address;
    if (operator) tower.operator = operator;
    if (technology) tower.technology = technology;
    out.push(tower);
  };

  emit(cell);
  if (full !== undefined && short !== undefined && text(full) !== text(short)) {
    emit(text(short).trim());
  }
  if (enb !== undefined && short !== undefined && isNumeric(enb) && isNumeric(short)) {
    const eci = String(Math.floor(256 * Number(enb) + Number(short)));
    if (eci !== cell) emit(eci);
  }
}

function isNumeric(v: TowerValue): boolean {
  if (typeof v === 'number') return Number.isFinite(v);
  const t = String(v).trim();
  return t !== '' && Number.isFinite(Number(t));
}

function parseRows(textContent: string, fileName: string): unknown[] | null {
  try {
    return rowArray(JSON.parse(textContent));
  } catch (err) {
    console.warn(`⚠️ Invalid JSON in ${fileName}:`, err instanceof Error ? err.message : err);
    return null;
  }
}

/** Towers of one JSON tower file; an unreadable file gives an empty list. */
export function parseTowerJson(textContent: string, fileName: string): TowerRecord[] {
  const rows = parseRows(textContent, fileName);
  if (!rows || rows.length === 0) return [];
  const stamp = Date.now();
  const towers: TowerRecord[] = [];
  for (let i = 0; i < rows.length; i++) pushRowTowers(rows[i], i, stamp, towers);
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
async function parseRowsYielding(textContent: string, fileName: string, yieldToUi: () => Promise<void>): Promise<unknown[] | null> {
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
  if (open < 0) return parseRows(textContent, fileName);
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
  if (!layout || !tailOk(layout.close + 1)) return parseRows(textContent, fileName);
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
    return parseRows(textContent, fileName);
  }
  return rows.length === expected ? rows : parseRows(textContent, fileName);
}

/** The same as parseTowerJson, giving the event loop a turn between slices of rows. */
async function parseTowerJsonYielding(
  textContent: string,
  fileName: string,
  yieldToUi: () => Promise<void>,
): Promise<{ towers: TowerRecord[]; firstRow: unknown }> {
  const rows = await parseRowsYielding(textContent, fileName, yieldToUi);
  if (!rows || rows.length === 0) return { towers: [], firstRow: undefined };
  await yieldToUi();
  const stamp = Date.now();
  const towers: TowerRecord[] = [];
  for (let start = 0; start < rows.length; start += ROWS_PER_SLICE) {
    if (start > 0) await yieldToUi();
    const end = Math.min(rows.length, start + ROWS_PER_SLICE);
    for (let i = start; i < end; i++) pushRowTowers(rows[i], i, stamp, towers);
  }
  return { towers, firstRow: rows[0] };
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
  fetch?: (url: string) => Promise<Response>;
  /** Address of the interface page; the first base is resolved against it. */
  pageUrl?: string;
  /** How the loader gives the window a turn between files; a zero-delay timer by default. */
  yieldToUi?: () => Promise<void>;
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

/**
 * Loads every tower file the manifest lists, in order, keeping the first tower
 * of each key. Never rejects: any failure is logged and gives fewer towers.
 */
export async function loadTowerDatabaseFromAssets(options: TowerLoadOptions = {}): Promise<TowerRecord[]> {
  const fetchFn = options.fetch ?? ((url: string) => fetch(url));
  const yieldToUi = options.yieldToUi ?? zeroDelay;
  try {
    const bases = candidateBases(options.pageUrl ?? defaultPageUrl());
    let base: string | undefined;
    let manifestResponse: Response | undefined;
    const tried: string[] = [];
    for (const candidate of bases) {
      const url = candidate + 'manifest.json';
      tried.push(url);
      try {
        const res = await fetchFn(url);
        if (res.ok) {
          base = candidate;
          manifestResponse = res;
          break;
        }
      } catch {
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
        console.warn('⚠️ Error loading manifest:', err);
        names = [];
      }
    }
    names = names.filter((n) => n.toLowerCase().endsWith('.json'));
    if (names.length === 0) names = [...FALLBACK_FILE_NAMES];

    const result: TowerRecord[] = [];
    // Keys seen so far, as LAC -> cells, so a million towers need no key texts.
    const seenKeys = new Map<string, Set<string>>();
    const seenHyphenKeys = new Set<string>();
    const loadedNames: string[] = [];
    for (const name of names) {
      try {
        const res = await fetchFn(base + encodeURIComponent(name));
        if (!res.ok) {
          console.warn(`⚠️ File not found or error: ${name} (status ${res.status})`);
          continue;
        }
        const bytes = new Uint8Array(await res.arrayBuffer());
        if (bytes.byteLength < 10) {
          console.warn(`⚠️ File too small (${bytes.byteLength} bytes): ${name}`);
          continue;
        }
        const body = await decodeYielding(bytes, yieldToUi);
        if (body.length < 10) {
          console.warn(`⚠️ Empty or invalid content: ${name}`);
          continue;
        }
        if (body.trimStart().startsWith('<')) {
          console.warn(`⚠️ Got HTML instead of JSON: ${name} (likely 404 page)`);
          continue;
        }
        await yieldToUi();
        const { towers, firstRow } = await parseTowerJsonYielding(body, name, yieldToUi);
        if (towers.length === 0) {
          const keys = firstRow && typeof firstRow === 'object' ? Object.keys(firstRow) : [];
          console.warn(`⚠️ No valid rows in ${name}; first row keys:`, keys);
          console.warn(`⚠️ No valid tower data found in ${name}`);
          continue;
        }
        // First tower of each key wins, in load order; done per file so no
        // single pass over the whole list holds the window.
        for (let t = 0; t < towers.length; t++) {
          if (t > 0 && t % ROWS_PER_SLICE === 0) await yieldToUi();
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
        loadedNames.push(name);
        console.log(`✅ Loaded ${towers.length} towers from ${name}`);
      } catch (err) {
        console.error(`❌ Failed to load ${name}:`, err);
      }
      await yieldToUi();
    }

    if (result.length === 0) {
      console.warn('⚠️ No Tower Database JSON files found in public/tower-database folder');
      return [];
    }
    console.log(
      `✅ Loaded ${result.length} unique towers from ${loadedNames.length} file(s): ${loadedNames.join(', ')}`,
    );
    return result;
  } catch (err) {
    console.error('❌ Error loading Tower Database from public folder:', err);
    return [];
  }
}

// Tower placement: a record whose LAC and cell name a tower gets the tower's
// address where it has none and the tower's coordinates where it has none,
// in a copy; the stored record stays as imported.
import type { TowerRecord } from '../towers/towerDatabase';
import type { CdrRecord } from './cdrRecord';
import { NEEDS_ADDRESS, NEEDS_LATITUDE, NEEDS_LONGITUDE, placementNeeds, type RecordColumns } from './recordColumns';
import { holdsWholeRecords, placedWholeRecord } from './wholeRecord';

export type TowerLookup = (lac: unknown, ci: unknown) => TowerRecord | undefined;

const hasFix = (tower: TowerRecord) => {
  const lat = tower.latitude;
  const lon = tower.longitude;
  return typeof lat === 'number' && typeof lon === 'number' && lat !== 0 && lon !== 0 && !Number.isNaN(lat) && !Number.isNaN(lon);
};

/** The placed copy of a record with NEEDS_* bits `needs` on a tower; the record itself when nothing is filled. */
function placedOn(record: CdrRecord, tower: TowerRecord, needs: number, fix: boolean): CdrRecord {
  const fillAddress = (needs & NEEDS_ADDRESS) !== 0;
  const fillLatitude = fix && (needs & NEEDS_LATITUDE) !== 0;
  const fillLongitude = fix && (needs & NEEDS_LONGITUDE) !== 0;
  if (!fillAddress && !fillLatitude && !fillLongitude) return record;
  // Object.assign copies a wide record several times faster than a spread;
  // a key "__proto__" (never made by the importers) would set the prototype there.
  const out: CdrRecord = Object.hasOwn(record, '__proto__') ? { ...record } : Object.assign({}, record);
  if (fillAddress) out.ADDRESS = tower.address || 'N/A (from Tower DB)';
  if (fillLatitude) out.latitude = tower.latitude;
  if (fillLongitude) out.longitude = tower.longitude;
  out.derivedLocationSource = 'towerDB';
  return out;
}

/**
 * The record placed on its tower: a copy with the tower's address filled
 * where the file had none and the tower's coordinates where the record has
 * none; the record itself when no tower matches or nothing was filled.
 * `getTowerInfo` already retries with the integer forms of LAC and cell.
 */
export function enrichCdrRecordFromTowerDb(
  record: CdrRecord,
  getTowerInfo: TowerLookup,
  towerCount: number,
): CdrRecord {
  if (towerCount === 0) return record;
  const lac = String(record.LACSTARTA ?? '').trim();
  const ci = String(record.CISTARTA ?? '').trim();
  if (!lac || !ci) return record;
  const tower = getTowerInfo(lac, ci);
  if (!tower) return record;
  return placedOn(record, tower, placementNeeds(record), hasFix(tower));
}

/** A whole record has no coordinates: both are always to fill. */
const WHOLE_NEEDS = NEEDS_LATITUDE | NEEDS_LONGITUDE;

/** `placedOn` for a record of `newWholeRecord` lacking both coordinates. */
function placedWhole(record: CdrRecord, tower: TowerRecord, needs: number, fix: boolean): CdrRecord {
  const fillAddress = (needs & NEEDS_ADDRESS) !== 0;
  if (!fillAddress && !fix) return record;
  return placedWholeRecord(record, fillAddress ? tower.address || 'N/A (from Tower DB)' : record.ADDRESS, tower, fix);
}

/** Records placed per step of `placeRecordsSteps`. */
const PLACE_STEP = 8192;

/** The same placement whichever of the two towers a record finds: the same address and coordinates. */
const placesAlike = (a: TowerRecord | undefined, b: TowerRecord | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.address === b.address && Object.is(a.latitude, b.latitude) && Object.is(a.longitude, b.longitude));

/** The same records placed on an earlier tower list, whose copies a new placement may keep. */
export interface EarlierPlacement {
  records: readonly CdrRecord[];
  lookup: TowerLookup;
  /** With none, the records were left as they are: nothing to keep. */
  towerCount: number;
}

/**
 * A records array placed on towers, as `enrichCdrRecordFromTowerDb` places
 * each record, with one lookup per distinct LAC-cell key of the array (a
 * file's records share a few thousand cells at most) instead of one per
 * record; in steps of 8,192 records that yield the share done. Given the
 * placement on an earlier list, a record whose cell finds a tower with the
 * same address and coordinates there keeps its earlier copy (the same
 * fields and values), so a reloaded or slightly changed list copies only
 * the records whose placement changes.
 */
export function* placeRecordsSteps(
  records: readonly CdrRecord[],
  columns: RecordColumns,
  getTowerInfo: TowerLookup,
  towerCount: number,
  earlier?: EarlierPlacement,
): Generator<number, CdrRecord[], void> {
  if (towerCount === 0) return records as CdrRecord[];
  const keys = columns.keyLacs.length;
  const towers: Array<TowerRecord | undefined> = new Array(keys);
  const fixes = new Uint8Array(keys);
  const before = earlier && earlier.towerCount > 0 && earlier.records.length === records.length ? earlier : undefined;
  // 1 where the key's record keeps its earlier copy.
  const same = new Uint8Array(keys);
  const n = records.length;
  // A file of many distinct cells (a dump of a busy area) looks its keys up in steps as well.
  for (let k = 0; k < keys; k++) {
    if (k > 0 && k % PLACE_STEP === 0) yield 0;
    const tower = getTowerInfo(columns.keyLacs[k], columns.keyCells[k]);
    towers[k] = tower;
    fixes[k] = tower && hasFix(tower) ? 1 : 0;
    if (before && tower && placesAlike(tower, before.lookup(columns.keyLacs[k], columns.keyCells[k]))) same[k] = 1;
  }
  // Written into an array of the final length: several times faster than growing it.
  const out: CdrRecord[] = new Array(n);
  const plan: PlacePlan = {
    records, cellKey: columns.cellKey, needs: columns.needs, towers, fixes, same, earlier: before?.records ?? records, out, whole: holdsWholeRecords(records),
  };
  for (let from = 0; from < n; from += PLACE_STEP) {
    const to = Math.min(n, from + PLACE_STEP);
    placeRange(plan, from, to);
    if (to < n) yield to / n;
  }
  return out;
}

/** What `placeRange` reads and writes: the records, their keys and needs, the keys' towers, and the list being made. */
interface PlacePlan {
  records: readonly CdrRecord[];
  cellKey: Int32Array;
  needs: Uint8Array;
  towers: ReadonlyArray<TowerRecord | undefined>;
  fixes: Uint8Array;
  same: Uint8Array;
  earlier: readonly CdrRecord[];
  out: CdrRecord[];
  /** Whether the records are the importer's whole records (see wholeRecord), copied by one literal. */
  whole: boolean;
}

/**
 * Places the records at [from, to). A plain function, not part of the
 * steps' generator, so the engine optimises its loop from the first long
 * file on.
 */
function placeRange(plan: PlacePlan, from: number, to: number): void {
  const { records, cellKey, needs, towers, fixes, same, earlier, out, whole } = plan;
  for (let i = from; i < to; i++) {
    const k = cellKey[i];
    const tower = k < 0 ? undefined : towers[k];
    if (!tower) out[i] = records[i];
    else if (same[k] === 1) out[i] = earlier[i];
    else if (whole && (needs[i] & WHOLE_NEEDS) === WHOLE_NEEDS) out[i] = placedWhole(records[i], tower, needs[i], fixes[k] === 1);
    else out[i] = placedOn(records[i], tower, needs[i], fixes[k] === 1);
  }
}

/** `placeRecordsSteps` at once. */
export function placeRecords(
  records: readonly CdrRecord[],
  columns: RecordColumns,
  getTowerInfo: TowerLookup,
  towerCount: number,
  earlier?: EarlierPlacement,
): CdrRecord[] {
  const steps = placeRecordsSteps(records, columns, getTowerInfo, towerCount, earlier);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

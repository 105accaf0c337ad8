// Tower placement as a copy of every record whose tower fills something,
// made at once and record by record: the reference the store's placed lists
// (whose records are made when read) are compared with.
import type { CdrRecord } from '../cdrRecord';
import type { TowerLookup } from '../towerEnrichment';

const blankOrNa = (v: unknown) => v === undefined || v === null || String(v).trim() === '' || String(v).trim().toLowerCase() === 'n/a';
const lacks = (v: unknown) => typeof v !== 'number' || Number.isNaN(v) || v === 0;

/** One record placed: a copy with the tower's address and coordinates filled where missing; the record itself when nothing is filled. */
export function copyPlacedRecord(record: CdrRecord, lookup: TowerLookup, towerCount: number): CdrRecord {
  if (towerCount === 0) return record;
  const lac = String(record.LACSTARTA ?? '').trim();
  const ci = String(record.CISTARTA ?? '').trim();
  if (!lac || !ci) return record;
  const tower = lookup(lac, ci);
  if (!tower) return record;
  const { latitude: lat, longitude: lon } = tower;
  const fix = typeof lat === 'number' && typeof lon === 'number' && lat !== 0 && lon !== 0 && !Number.isNaN(lat) && !Number.isNaN(lon);
  const fillAddress = blankOrNa(record.ADDRESS);
  const fillLatitude = fix && lacks(record.latitude);
  const fillLongitude = fix && lacks(record.longitude);
  if (!fillAddress && !fillLatitude && !fillLongitude) return record;
  const out: CdrRecord = { ...record };
  if (fillAddress) out.ADDRESS = tower.address || 'N/A (from Tower DB)';
  if (fillLatitude) out.latitude = lat;
  if (fillLongitude) out.longitude = lon;
  out.derivedLocationSource = 'towerDB';
  return out;
}

/** Every record placed, as the store placed them by copying. */
export function copyPlacedRecords(records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number): CdrRecord[] {
  return records.map((r) => copyPlacedRecord(r, lookup, towerCount));
}

import type { TowerRecord } from '../location';
import type { CdrRecord } from './cdrRecord';

export type TowerLookup = (lac: unknown, ci: unknown) => TowerRecord | undefined;

const isBlankOrNa = (v: unknown) => {
  if (v === undefined || v === null) return true;
  const t = String(v).trim();
  return t === '' || t.toLowerCase() === 'n/a';
};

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

  const out: CdrRecord = { ...record };
  let changed = false;
  if (isBlankOrNa(out.ADDRESS)) {
    out.ADDRESS = tower.address || 'N/A (from Tower DB)';
    changed = true;
  }
  const lat = tower.latitude;
  const lon = tower.longitude;
  if (typeof lat === 'number' && typeof lon === 'number' && lat !== 0 && lon !== 0 && !Number.isNaN(lat) && !Number.isNaN(lon)) {
    if (typeof out.latitude !== 'number' || Number.isNaN(out.latitude) || out.latitude === 0) {
      out.latitude = lat;
      changed = true;
    }
    if (typeof out.longitude !== 'number' || Number.isNaN(out.longitude) || out.longitude === 0) {
      out.longitude = lon;
      changed = true;
    }
  }
  if (!changed) return record;
  out.derivedLocationSource = 'towerDB';
  return out;
}

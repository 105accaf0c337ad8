// Derived lists of the LAC/cell store: tower enrichment, the filter and the
// date range. Pure functions; the provider memoises them.
import { parseDate } from '../base/dateUtils';
import type { TowerIndex } from '../towers/towerIndex';
import type { LacDateRange, LacFile, LacFilterState, LacRecord } from './lacRecord';
import { endOfLocalDay, localDayText, startOfLocalDay } from '../base/dayBounds';
import { searchFields } from '../records/sourceDescription';
import { LAC_DESCRIPTION } from './lacDescription';

const isNa = (v: unknown) => typeof v === 'string' && v.trim().toLowerCase() === 'n/a';

/**
 * A copy of the record placed on its tower, or the record itself when no tower
 * matches. The key is the record's LAC and cell exactly as stored.
 */
export function enrichLacRecord(record: LacRecord, index: TowerIndex): LacRecord {
  if (index.size === 0 || !record.LAC || !record.CELL_ID) return record;
  const tower = index.getExact(String(record.LAC), String(record.CELL_ID));
  if (!tower) return record;
  let changed = false;
  const out: LacRecord = { ...record };
  if (out.ADDRESS === undefined || out.ADDRESS === '' || isNa(out.ADDRESS)) {
    out.ADDRESS = tower.address || 'N/A (from Tower DB)';
    changed = true;
  }
  if (tower.latitude && (out.latitude === undefined || Number.isNaN(out.latitude))) {
    out.latitude = tower.latitude;
    changed = true;
  }
  if (tower.longitude && (out.longitude === undefined || Number.isNaN(out.longitude))) {
    out.longitude = tower.longitude;
    changed = true;
  }
  if (!changed) return record;
  out.derivedLocationSource = 'towerDB';
  return out;
}

// Event times are read once per record; records are never changed in place.
const timeCache = new WeakMap<LacRecord, number>();
function eventTime(record: LacRecord): number {
  let t = timeCache.get(record);
  if (t === undefined) {
    const d = record.DATE_TIME ? parseDate(record.DATE_TIME) : null;
    t = d ? d.getTime() : NaN;
    timeCache.set(record, t);
  }
  return t;
}

export function computeLacDateRange(records: readonly LacRecord[]): LacDateRange | null {
  let min = Infinity;
  let max = -Infinity;
  for (const r of records) {
    const t = eventTime(r);
    if (Number.isNaN(t)) continue;
    if (t < min) min = t;
    if (t > max) max = t;
  }
  if (min === Infinity) return null;
  return { min: localDayText(min), max: localDayText(max) };
}

const SEARCH_FIELDS = searchFields(LAC_DESCRIPTION);

export function filterLacRecords(
  files: readonly LacFile[],
  filter: LacFilterState,
  index: TowerIndex,
): LacRecord[] {
  const selected = new Set(filter.selectedFileIds);
  const source = selected.size > 0 ? files.filter((f) => selected.has(f.id)) : files;
  const term = filter.searchTerm.toLowerCase();
  const from = filter.dateFrom ? startOfLocalDay(filter.dateFrom) : NaN;
  const to = filter.dateTo ? endOfLocalDay(filter.dateTo) : NaN;
  const usage = filter.usageTypes && filter.usageTypes.length > 0 ? new Set(filter.usageTypes) : null;
  const out: LacRecord[] = [];
  for (const file of source) {
    for (const raw of file.records) {
      const r = enrichLacRecord(raw, index);
      if (term && !SEARCH_FIELDS.some((k) => r[k] !== undefined && String(r[k]).toLowerCase().includes(term))) continue;
      if (!Number.isNaN(from) || !Number.isNaN(to)) {
        const t = eventTime(raw);
        if (!Number.isNaN(t) && (t < from || t > to)) continue;
      }
      if (usage && r.USAGE_TYPE !== undefined && !usage.has(r.USAGE_TYPE)) continue;
      if (filter.lac && r.LAC !== filter.lac) continue;
      if (filter.cellId && r.CELL_ID !== filter.cellId) continue;
      out.push(r);
    }
  }
  return out;
}

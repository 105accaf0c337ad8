// Location timeline: where each A party was, call by call, with tower placement.
import { enrichCdrRecordFromTowerDb, fieldReader, type TowerLookup } from '../towerEnrichment';
import type { Steps } from '../../base/slicedWork';
import { text, round2, byText, groupBy, within, STEP, type Indexed } from './shared';

export interface LocationTimelineEntry {
  id: string;
  timestamp: Date;
  aparty: string;
  bparty: string;
  usageType: string;
  locationId: string;
  address: string;
  latitude?: number;
  longitude?: number;
  durationApproximationMinutes: number;
  sourceFileId: string;
  fileName: string;
  derivedLocationSource?: string;
}

export function* locationTimelineSteps(ix: Indexed, lookup: TowerLookup, towerCount: number): Steps<LocationTimelineEntry[]> {
  const table = yield* within(locationTimelineTableSteps(ix), 0, 0.5);
  return yield* within(locationTimelineOfTable(ix, table, lookup, towerCount), 0.5, 1);
}

/** The timeline as record positions in its order, with each entry's cell and minutes. */
export interface LocationTimelineTable {
  at: Int32Array;
  /** The cell of entry k, a position in `cellIds`. */
  cell: Int32Array;
  cellIds: string[];
  minutes: Float64Array;
}

/** The timeline's order over the columns alone (what a worker runs). */
export function* locationTimelineTableSteps(ix: Indexed): Steps<LocationTimelineTable> {
  const { times, texts } = ix;
  const a = yield* within(ix.column('APARTY'), 0, 0.1);
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0.1, 0.15);
  const cells = yield* within(ix.cells(), 0.15, 0.3);
  const byTime = yield* within(ix.byTime(), 0.3, 0.6);
  const { texts: strings } = texts;
  const n = ix.n;
  // Cells whose LAC and cell texts are not blank.
  const placed = new Uint8Array(cells.ids.length);
  for (let c = 0; c < placed.length; c++) placed[c] = strings[texts.trimmed(cells.lac[c])] !== '' && strings[texts.trimmed(cells.ci[c])] !== '' ? 1 : 0;
  // Time order inside each A party, A parties in text order.
  const partyOf = new Int32Array(texts.count).fill(-1);
  const parties: number[] = [];
  const key = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.6 + (0.1 * i) / n;
    if (Number.isNaN(times[i]) || strings[aT[i]] === '' || !placed[cells.cell[i]]) {
      key[i] = -1;
      continue;
    }
    let p = partyOf[a[i]];
    if (p < 0) {
      p = partyOf[a[i]] = parties.length;
      parties.push(a[i]);
    }
    key[i] = p;
  }
  const { start, list } = yield* within(groupBy(key, parties.length, byTime), 0.7, 0.9);
  const partyOrder = parties.map((_, p) => p).sort((x, y) => byText(strings[parties[x]], strings[parties[y]]));
  const at = new Int32Array(list.length);
  const cell = new Int32Array(list.length);
  const minutes = new Float64Array(list.length);
  let o = 0;
  for (const p of partyOrder) {
    const end = start[p + 1];
    for (let k = start[p]; k < end; k++) {
      if ((o & (STEP - 1)) === 0 && o > 0) yield 0.9 + (0.1 * o) / list.length;
      const i = list[k];
      let m = 1;
      // The next record of the party in the same cell (LAC and cell texts as written).
      if (k + 1 < end && cells.cell[list[k + 1]] === cells.cell[i]) m = (times[list[k + 1]] - times[i]) / 60_000;
      at[o] = i;
      cell[o] = cells.cell[i];
      minutes[o++] = Math.max(1, round2(m));
    }
  }
  return { at, cell, cellIds: cells.ids, minutes };
}

// The fields an entry reads of its record.
const ENTRY_FIELDS = ['id', 'APARTY', 'BPARTY', 'USAGE_TYPE', 'ADDRESS', 'latitude', 'longitude', 'sourceFileId', 'fileName', 'derivedLocationSource', 'LACSTARTA', 'CISTARTA'] as const;
type EntryField = (typeof ENTRY_FIELDS)[number];

const isFix = (lat: unknown, lon: unknown) =>
  typeof lat === 'number' && typeof lon === 'number' && !Number.isNaN(lat) && !Number.isNaN(lon) && lat !== 0 && lon !== 0;

/**
 * The timeline's entries made of its table and the records, with tower
 * placement. Each entry's fields are read by place (the store's placed list
 * makes no placed record for them); a record is made only where a tower
 * places it anew (no coordinates of its own, a tower found for its cell).
 */
export function* locationTimelineOfTable(ix: Indexed, table: LocationTimelineTable, lookup: TowerLookup, towerCount: number): Steps<LocationTimelineEntry[]> {
  const { records, times } = ix;
  const { at, cell, cellIds, minutes } = table;
  // Placement asks the tower list by the record's LAC and cell: once per cell, not once per record.
  const towerOfCell: Array<ReturnType<TowerLookup> | null | undefined> = new Array(cellIds.length);
  let cellNow = 0;
  const lookupOnce: TowerLookup = (lac, ci) => {
    let t = towerOfCell[cellNow];
    if (t === undefined) towerOfCell[cellNow] = t = lookup(lac, ci) ?? null;
    return t ?? undefined;
  };
  const read = {} as Record<EntryField, (i: number) => unknown>;
  for (const f of ENTRY_FIELDS) read[f] = fieldReader(records, f);
  // Whether the record of row i, with no coordinates of its own, is placed on a tower (as `enrichCdrRecordFromTowerDb` asks).
  const towerPlaces = (i: number) => {
    if (towerCount === 0) return false;
    const lac = String(read.LACSTARTA(i) ?? '').trim();
    const ci = String(read.CISTARTA(i) ?? '').trim();
    return lac !== '' && ci !== '' && lookupOnce(lac, ci) !== undefined;
  };
  const out: LocationTimelineEntry[] = new Array(at.length);
  for (let o = 0; o < at.length; o++) {
    // Every entry is an object and a Date: yield often, the collector works between the slices.
    if ((o & 2047) === 0 && o > 0) yield o / at.length;
    const i = at[o];
    cellNow = cell[o];
    if (isFix(read.latitude(i), read.longitude(i)) || !towerPlaces(i)) {
      out[o] = {
        id: read.id(i) as string,
        timestamp: new Date(times[i]),
        aparty: read.APARTY(i) as string,
        bparty: read.BPARTY(i) as string,
        usageType: read.USAGE_TYPE(i) as string,
        locationId: cellIds[cell[o]],
        address: text(read.ADDRESS(i)),
        latitude: read.latitude(i) as number | undefined,
        longitude: read.longitude(i) as number | undefined,
        durationApproximationMinutes: minutes[o],
        sourceFileId: read.sourceFileId(i) as string,
        fileName: read.fileName(i) as string,
        derivedLocationSource: read.derivedLocationSource(i) as string | undefined,
      };
      continue;
    }
    const r = enrichCdrRecordFromTowerDb(records[i], lookupOnce, towerCount);
    out[o] = {
      id: r.id,
      timestamp: new Date(times[i]),
      aparty: r.APARTY,
      bparty: r.BPARTY,
      usageType: r.USAGE_TYPE,
      locationId: cellIds[cell[o]],
      address: text(r.ADDRESS),
      latitude: r.latitude,
      longitude: r.longitude,
      durationApproximationMinutes: minutes[o],
      sourceFileId: r.sourceFileId,
      fileName: r.fileName,
      derivedLocationSource: r.derivedLocationSource,
    };
  }
  return out;
}

// Tower lists the investigator loads to replace the built-in tower database:
// any sheet with LAC, CI, latitude and longitude columns.
import type { TowerRecord } from './towerDatabase';
import { applyColumns, leadingNumber, planColumns, type HeaderMatch } from '../records/headerMapping';
import { cellToText, parseExcelFileWithProgress, type ParsedSheet } from '../records/readSpreadsheet';
import { findHeaderRow } from '../records/sheetHeaders';
import { describedResolver, fieldsOfKind } from '../records/sourceDescription';
import { TOWER_DESCRIPTION, type TowerField as TowerColumnField } from './towerDescription';

const NUMERIC_FIELDS = new Set<TowerColumnField>(fieldsOfKind(TOWER_DESCRIPTION, 'number'));
const towerResolver = describedResolver(TOWER_DESCRIPTION, { containment: 'table' });

export function matchTowerHeader(header: unknown): HeaderMatch<TowerColumnField> | null {
  return towerResolver.match(header);
}

export interface TowerListParseResult {
  towers: TowerRecord[];
  /** Rows that gave a tower, before duplicates were dropped. */
  totalProcessed: number;
  totalSkipped: number;
  errors: string[];
}

/** Keeps the first tower of each LAC-cell pair. */
export function dedupeTowers(towers: readonly TowerRecord[]): TowerRecord[] {
  const seen = new Set<string>();
  const out: TowerRecord[] = [];
  for (const t of towers) {
    const key = `${t.lac}-${t.ci}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(t);
  }
  return out;
}

function readTowerCell(cell: unknown, field: TowerColumnField): string | number | undefined {
  const text = cellToText(cell).trim();
  if (text === '') return undefined;
  return NUMERIC_FIELDS.has(field) ? leadingNumber(text) : text;
}

const ESSENTIAL_FIELDS = ['lac', 'ci', 'latitude', 'longitude'] as const;

function namesEssentials(headers: ArrayLike<unknown>): boolean {
  const mapped = new Set(planColumns(Array.from(headers, matchTowerHeader)).map((p) => p.field));
  return ESSENTIAL_FIELDS.every((f) => mapped.has(f));
}

export function towersFromSheet(sheet: ParsedSheet): TowerListParseResult {
  if (sheet.records.length === 0 || sheet.headers.length === 0) throw new Error('File is empty or has no headers.');
  // The header row may sit under a title: the first of the first rows that names the essential columns.
  let headers: ArrayLike<unknown> = sheet.headers;
  let records = sheet.records;
  if (!namesEssentials(headers)) {
    const at = findHeaderRow(sheet.fullSheet, namesEssentials);
    if (at > 0) {
      headers = sheet.fullSheet[at].map((c) => cellToText(c).trim());
      records = sheet.fullSheet.slice(at + 1);
    }
  }
  const plans = planColumns(Array.from(headers, matchTowerHeader));
  if (!namesEssentials(headers)) {
    throw new Error('Missing essential headers (LAC, CI, Latitude, Longitude).');
  }
  const towers: TowerRecord[] = [];
  let totalSkipped = 0;
  for (const row of records) {
    const v: Partial<Record<TowerColumnField, string | number>> = {};
    applyColumns(row, plans, readTowerCell, v);
    const lat = typeof v.latitude === 'number' ? v.latitude : NaN;
    const lon = typeof v.longitude === 'number' ? v.longitude : NaN;
    const lac = v.lac == null ? '' : String(v.lac);
    const ci = v.ci == null ? '' : String(v.ci);
    if (Number.isNaN(lat) || Number.isNaN(lon) || lac === '' || ci === '') {
      totalSkipped++;
      continue;
    }
    const tower: TowerRecord = { id: crypto.randomUUID(), lac, ci, latitude: lat, longitude: lon };
    for (const f of ['address', 'operator', 'technology'] as const) if (v[f] !== undefined) tower[f] = String(v[f]);
    for (const f of ['azimuth', 'beamWidth', 'radiusKm'] as const) if (v[f] !== undefined) tower[f] = v[f] as number;
    towers.push(tower);
  }
  return { towers: dedupeTowers(towers), totalProcessed: towers.length, totalSkipped, errors: [] };
}

export async function parseTowerListFile(file: Blob): Promise<TowerListParseResult> {
  return towersFromSheet(await parseExcelFileWithProgress(file));
}

// Watchlist CSV export and import. The import reads what the export writes:
// "Name", "MSISDNs" and "IMEIs" (entries joined by "; "), "Notes", "Created At".
import { formatDateTime } from '../base/dateUtils';
import { neutraliseFormula } from '../base/exportUtils';
import { parseCsv } from './parseCsv';
import type { NewWatchlistSuspect, WatchlistSuspect } from '../records/watchlistTypes';

export const WATCHLIST_EXPORT_HEADERS = ['Name', 'MSISDNs', 'IMEIs', 'Notes', 'Created At'] as const;

export function watchlistExportRows(suspects: readonly WatchlistSuspect[]): string[][] {
  return suspects.map((s) => [
    s.name,
    s.msisdns.join('; '),
    s.imeis.join('; '),
    s.notes ?? '',
    formatDateTime(s.createdAt),
  ]);
}

/**
 * Undoes the export's formula guard: a cell the export prefixed with "'"
 * (because it started with "=", "@", ...) reads back as it was written.
 */
function unguard(cell: string): string {
  if (cell.startsWith("'")) {
    const rest = cell.slice(1);
    if (neutraliseFormula(rest) !== rest) return rest;
  }
  return cell;
}

export class WatchlistCsvError extends Error {}

function splitEntries(cell: string | undefined): string[] {
  if (!cell) return [];
  return cell
    .split(';')
    .map((v) => v.trim())
    .filter((v) => v !== '');
}

/**
 * The suspects of a watchlist CSV (no format checks: imported lists may
 * hold any spelling). Throws WatchlistCsvError without a "Name" column.
 */
export function parseWatchlistCsv(text: string): NewWatchlistSuspect[] {
  const rows = parseCsv(text).filter((r) => r.some((c) => c.trim() !== ''));
  if (rows.length === 0) throw new WatchlistCsvError('CSV file must contain a "Name" column.');
  const header = rows[0].map((c) => c.trim().toLowerCase());
  const col = (word: string) => header.findIndex((h) => h.includes(word));
  const nameCol = col('name');
  if (nameCol < 0) throw new WatchlistCsvError('CSV file must contain a "Name" column.');
  const msisdnCol = col('msisdn');
  const imeiCol = col('imei');
  const noteCol = col('note');
  const out: NewWatchlistSuspect[] = [];
  for (const raw of rows.slice(1)) {
    const cells = raw.map((c) => unguard(c.trim()));
    const name = cells[nameCol] ?? '';
    if (name === '') continue;
    const suspect: NewWatchlistSuspect = {
      name,
      msisdns: msisdnCol >= 0 ? splitEntries(cells[msisdnCol]) : [],
      imeis: imeiCol >= 0 ? splitEntries(cells[imeiCol]) : [],
    };
    const notes = noteCol >= 0 ? (cells[noteCol] ?? '') : '';
    if (notes !== '') suspect.notes = notes;
    out.push(suspect);
  }
  return out;
}

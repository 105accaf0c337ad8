// Batch export: record sets written as CSV, Excel or JSON files, each file
// built from chunks (Blob parts) so that a million rows never become one
// string, and the history of the last exports in local storage.
import { buildCSV, exportDateTime, fileSafeName, type ExportRow } from '../base/exportUtils';
import { fieldsOfKind, type SourceDescription } from '../records/sourceDescription';
import { CDR_DESCRIPTION, runToEnd, type Steps } from '../cdr';
import { IPDR_DESCRIPTION } from '../ipdr';
import { LAC_DESCRIPTION } from '../location';
import { SMS_DESCRIPTION } from '../sms';

export const EXPORT_CHUNK = 5_000;
export const EXPORT_HISTORY_KEY = 'exportHistory';
export const HISTORY_LIMIT = 20;

export type ExportSourceId = 'cdr' | 'sms' | 'ipdr' | 'lac';
export type ExportFormatId = 'csv' | 'excel' | 'json';

export const EXPORT_SOURCES: ReadonlyArray<{ id: ExportSourceId; name: string }> = [
  { id: 'cdr', name: 'CDR Data' }, { id: 'sms', name: 'SMS Data' }, { id: 'ipdr', name: 'IPDR Data' }, { id: 'lac', name: 'LAC/Cell Data' },
];
export const EXPORT_FORMATS: ReadonlyArray<{ id: ExportFormatId; name: string; extension: string }> = [
  { id: 'csv', name: 'CSV', extension: '.csv' }, { id: 'excel', name: 'Excel', extension: '.xlsx' }, { id: 'json', name: 'JSON', extension: '.json' },
];

export interface ExportHistoryEntry {
  timestamp: string;
  sources: string[];
  formats: string[];
}

type Row = Readonly<Record<string, unknown>>;

/** "cdr_data_2024-01-05": the source name lower-cased under the file-safe rule, then today's UTC date. */
export function exportBaseName(sourceName: string, now = new Date()): string {
  return `${fileSafeName(sourceName.toLowerCase())}_${now.toISOString().slice(0, 10)}`;
}

/**
 * Every key of every record, in the order first seen, as steps of one chunk
 * each: a store's list makes its records as they are read, and between
 * slices the ones read are let go.
 */
export function* unionKeysSteps(records: readonly Row[]): Steps<string[]> {
  const keys = new Set<string>();
  for (let start = 0; start < records.length; start += EXPORT_CHUNK) {
    const end = Math.min(records.length, start + EXPORT_CHUNK);
    for (let i = start; i < end; i++) for (const k in records[i]) keys.add(k);
    if (end < records.length) yield 0;
  }
  return [...keys];
}

/** `unionKeysSteps` at once. */
export const unionKeys = (records: readonly Row[]): string[] => runToEnd(unionKeysSteps(records));

/** A cell's value: only null or absent is empty; 0 and false are written as values. */
export function exportCell(v: unknown): unknown {
  if (v === null || v === undefined) return '';
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? '' : v.toISOString();
  if (typeof v === 'object') return JSON.stringify(v);
  return v;
}

export const recordRow = (r: Row, keys: readonly string[]): ExportRow => keys.map((k) => exportCell(r[k]));

const DESCRIPTIONS: Record<ExportSourceId, SourceDescription> = { cdr: CDR_DESCRIPTION, sms: SMS_DESCRIPTION, ipdr: IPDR_DESCRIPTION, lac: LAC_DESCRIPTION };

/**
 * A record's row for the Excel file: the source's time fields as date cells
 * (whatever file the records came from), every other cell as `recordRow`.
 */
export function excelRecordRow(source: ExportSourceId): (r: Row, keys: readonly string[]) => ExportRow {
  const times = new Set<string>(fieldsOfKind(DESCRIPTIONS[source], 'time'));
  return (r, keys) => keys.map((k) => {
    const v = r[k];
    return times.has(k) && v !== undefined && v !== null && v !== '' ? exportDateTime(v) : exportCell(v);
  });
}

/** The CSV of the records as Blob parts, one part per chunk (steps yield between chunks). */
export function* csvPartsSteps(records: readonly Row[], parts: BlobPart[], given?: readonly string[]): Steps<void> {
  const keys = given ?? (yield* unionKeysSteps(records));
  parts.push(buildCSV([], keys));
  for (let start = 0; start < records.length; start += EXPORT_CHUNK) {
    const rows: ExportRow[] = [];
    const end = Math.min(records.length, start + EXPORT_CHUNK);
    for (let i = start; i < end; i++) rows.push(recordRow(records[i], keys));
    parts.push(buildCSV(rows));
    if (end < records.length) yield end / records.length;
  }
}

/** Pretty JSON of the array (as JSON.stringify(records, null, 2) writes it), in parts. */
export function* jsonPartsSteps(records: readonly unknown[], parts: BlobPart[]): Steps<void> {
  if (records.length === 0) {
    parts.push('[]');
    return;
  }
  parts.push('[');
  for (let start = 0; start < records.length; start += EXPORT_CHUNK) {
    const end = Math.min(records.length, start + EXPORT_CHUNK);
    const chunk: string[] = [];
    for (let i = start; i < end; i++) chunk.push((i === 0 ? '\n  ' : ',\n  ') + JSON.stringify(records[i] ?? null, null, 2).replace(/\n/g, '\n  '));
    parts.push(chunk.join(''));
    if (end < records.length) yield end / records.length;
  }
  parts.push('\n]');
}

/** The history; an absent or unreadable value reads as empty. */
export function readExportHistory(storage: Storage = localStorage): ExportHistoryEntry[] {
  try {
    const raw = storage.getItem(EXPORT_HISTORY_KEY);
    const list = raw ? JSON.parse(raw) : [];
    return Array.isArray(list)
      ? list.filter((e) => e && typeof e.timestamp === 'string' && Array.isArray(e.sources) && Array.isArray(e.formats))
      : [];
  } catch {
    return [];
  }
}

/** Prepends the entry, keeps the newest 20 and writes the list back. */
export function recordExport(entry: ExportHistoryEntry, storage: Storage = localStorage): ExportHistoryEntry[] {
  const next = [entry, ...readExportHistory(storage)].slice(0, HISTORY_LIMIT);
  storage.setItem(EXPORT_HISTORY_KEY, JSON.stringify(next));
  return next;
}

/** The files of a run, in order: each chosen source in the order chosen, each chosen format in the order chosen. */
export function plannedFiles(sources: readonly ExportSourceId[], formats: readonly ExportFormatId[]): Array<{ source: ExportSourceId; format: ExportFormatId }> {
  const out: Array<{ source: ExportSourceId; format: ExportFormatId }> = [];
  for (const source of sources) for (const format of formats) out.push({ source, format });
  return out;
}

// Columns, headings, sorting and the CSV export of the SMS records grid; no
// React, so the rules are tested (and measured) without a page.
import { allRows, exportRows, type ExportRows } from '../base/exportUtils';
import { resolveSmsHeader } from './smsImport';
import { allPositions, listTimes, orderByNumbers, smsTimeText } from './smsKeys';
import type { SmsFile, SmsRecord } from './smsRecord';

export const SMS_PAGE_SIZE = 20;

export const DEFAULT_SMS_COLUMNS = ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'TEXT FORMAT', 'U T C OFFSET', 'fileName'];
const DEFAULT_RANK = new Map(DEFAULT_SMS_COLUMNS.map((c, i) => [c.toLowerCase(), i]));

const collator = new Intl.Collator();

/** The selected files, all files when none is selected. */
export function filesInView(files: readonly SmsFile[], selectedIds: readonly string[]): SmsFile[] {
  if (selectedIds.length === 0) return [...files];
  const ids = new Set(selectedIds);
  return files.filter((f) => ids.has(f.id));
}

/** How the file tabs and the filter panel name a file. */
export const smsFileLabel = (f: SmsFile) => f.sourceName || f.name;

/** Column header texts of the grid, in display order. */
export function smsGridColumns(files: readonly SmsFile[], selectedIds: readonly string[]): string[] {
  const shown = filesInView(files, selectedIds);
  let columns: string[];
  if (shown.length > 0 && shown[0].headers.length > 0) {
    const seen = new Set<string>();
    columns = [];
    for (const f of shown) {
      for (const h of f.headers) {
        if (!seen.has(h)) {
          seen.add(h);
          columns.push(h);
        }
      }
    }
  } else {
    columns = [...DEFAULT_SMS_COLUMNS];
  }
  // The derived sender and receiver are never shown as columns.
  columns = columns.filter((c) => {
    const u = c.toUpperCase();
    return u !== 'INITIATOR' && u !== 'RECIPIENT';
  });
  const ranked = columns.filter((c) => DEFAULT_RANK.has(c.toLowerCase()));
  const others = columns.filter((c) => !DEFAULT_RANK.has(c.toLowerCase()));
  ranked.sort((a, b) => DEFAULT_RANK.get(a.toLowerCase())! - DEFAULT_RANK.get(b.toLowerCase())!);
  others.sort((a, b) => collator.compare(a, b));
  return [...ranked, ...others];
}

/** Display heading: a blank before every capital letter, first character upper-cased. */
export function smsColumnHeading(header: string): string {
  const spaced = header.replace(/([A-Z])/g, ' $1');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/**
 * The record key whose value a column shows: the SMS field its title names
 * (by the import's own resolver, so a column shows what the import stored
 * from it), else the title itself, under which the import kept the column.
 */
export function smsColumnKey(header: string): string {
  return resolveSmsHeader(header) ?? header;
}

export interface SmsGridSort {
  key: string;
  dir: 'asc' | 'desc';
}

export const INITIAL_SMS_GRID_SORT: SmsGridSort = { key: 'Timestamp', dir: 'desc' };

/** Current key ascending -> descending; a new Timestamp column -> descending; otherwise ascending. */
export function nextSmsGridSort(current: SmsGridSort, key: string): SmsGridSort {
  if (current.key === key) return { key, dir: current.dir === 'asc' ? 'desc' : 'asc' };
  return { key, dir: key === 'Timestamp' ? 'desc' : 'asc' };
}

const valueOf = (r: SmsRecord, key: string) => (r as unknown as Record<string, unknown>)[key];

/**
 * Sorts by the column's record key: times by parsed value (unparsable = 0),
 * texts by locale order, numbers numerically. Descending is the ascending
 * order reversed. Texts are ranked once (distinct values through the
 * collator), so a large list sorts on numbers.
 */
export function sortSmsRows(rows: readonly SmsRecord[], sort: SmsGridSort): SmsRecord[] {
  const n = rows.length;
  const keys = new Float64Array(n);
  if (sort.key === 'Timestamp') {
    const times = listTimes(rows);
    for (let i = 0; i < n; i++) keys[i] = Number.isNaN(times[i]) ? 0 : times[i];
  } else {
    const texts = new Map<string, number>();
    const numbers: number[] = [];
    for (let i = 0; i < n; i++) {
      const v = valueOf(rows[i], sort.key);
      if (typeof v === 'string') texts.set(v, 0);
      else if (typeof v === 'number') numbers.push(v);
    }
    // Texts and numbers never compare with each other; a list holds one kind
    // per column in practice. Values of another kind sort first, together.
    const useNumbers = numbers.length > texts.size;
    const distinct = [...texts.keys()].sort((a, b) => collator.compare(a, b));
    distinct.forEach((t, i) => texts.set(t, i));
    for (let i = 0; i < n; i++) {
      const v = valueOf(rows[i], sort.key);
      keys[i] = useNumbers ? (typeof v === 'number' ? v : -Infinity) : typeof v === 'string' ? texts.get(v)! : -1;
    }
  }
  // Ties keep their input order (stable), before any reversal.
  const idx = orderByNumbers(keys, allPositions(n));
  const out = new Array<SmsRecord>(n);
  if (sort.dir === 'asc') for (let i = 0; i < n; i++) out[i] = rows[idx[i]];
  else for (let i = 0; i < n; i++) out[i] = rows[idx[n - 1 - i]];
  return out;
}

/** Text of a cell in the export and the tooltip: the value, "N/A" when absent. */
export function smsCellText(r: SmsRecord, key: string): string {
  if (key === 'Timestamp') return smsTimeText(r);
  const v = valueOf(r, key);
  return v === undefined || v === null ? 'N/A' : String(v);
}

/** Lower-case file-safe name of the active tab's file, else the general name. */
export function smsExportFileName(sourceName: string | undefined): string {
  if (sourceName === undefined) return 'sms_data_export.csv';
  return `${sourceName.replace(/[^a-zA-Z0-9]/g, '_').toLowerCase()}.csv`;
}

/** The grid's export rows, made as the export reads them. */
export function smsExportRows(rows: readonly SmsRecord[], columns: readonly string[]): ExportRows {
  const keys = columns.map(smsColumnKey);
  return exportRows(rows, (r) => keys.map((k) => smsCellText(r, k)));
}

export function smsExportTable(rows: readonly SmsRecord[], columns: readonly string[]): unknown[][] {
  return allRows(smsExportRows(rows, columns)) as unknown[][];
}

/** The line above the grid. */
export function smsTitleLine(rows: number, activeName: string | null | undefined, hasActive: boolean, selectedCount: number): string {
  if (hasActive) return `SMS Records for ${activeName || 'Selected File'} (${rows})`;
  return selectedCount > 0 ? `SMS Records (${rows}) (Across ${selectedCount} files)` : `SMS Records (${rows}) (Across all files)`;
}

// Columns, typed sorting, cells and CSV of the IPDR data grid; no React.
import { formatDateTime, parseDate } from '../base/dateUtils';
import { allRows, exportRows, type ExportRows } from '../base/exportUtils';
import { allPositions, codeUnitRanks, orderByNumbers } from '../base/numericOrder';
import { formatBytes, ipdrColumnField } from './ipdrFormat';
import { IPDR_BYTE_FIELDS, type IpdrFile, type IpdrRecord } from './ipdrRecord';
import { fieldTitle, fieldsOfKind, gridOrder } from '../records/sourceDescription';
import { IPDR_DESCRIPTION } from './ipdrDescription';

export const IPDR_PAGE_SIZE_OPTIONS = [10, 20, 50, 100, 200];
// The leading columns, the kinds of the cells and the titles are the IPDR description's.
const RANK = new Map<string, number>(gridOrder(IPDR_DESCRIPTION).map((f, i) => [f, i]));
const KNOWN = new Set<string>(IPDR_DESCRIPTION.fields.map((f) => f.field));
const TIME = new Set<string>(fieldsOfKind(IPDR_DESCRIPTION, 'time'));
const BYTES = new Set<string>(IPDR_BYTE_FIELDS);
const NUMBER = new Set<string>(fieldsOfKind(IPDR_DESCRIPTION, 'number'));
const collator = new Intl.Collator();

/** The files whose headers make the columns: the active file, else the selected, else all. */
export function columnFiles(files: readonly IpdrFile[], selectedIds: readonly string[], activeId: string | null): IpdrFile[] {
  const active = files.find((f) => f.id === activeId);
  if (active) return [active];
  const ids = new Set(selectedIds);
  const selected = files.filter((f) => ids.has(f.id));
  return selected.length > 0 ? selected : [...files];
}

/**
 * The column texts in display order: one column per record key, a field
 * under its description title (whatever spelling the files used), any other
 * column under the first header text that gave it; the description's leading
 * fields first, in its order, the rest in locale order.
 */
export function ipdrGridColumns(files: readonly IpdrFile[]): string[] {
  const byKey = new Map<string, string>();
  for (const f of files) {
    for (const h of f.headers) {
      const key = ipdrColumnField(h);
      if (!byKey.has(key)) byKey.set(key, KNOWN.has(key) ? fieldTitle(IPDR_DESCRIPTION, key) : h);
    }
  }
  const keys = [...byKey.keys()];
  const ranked = keys.filter((k) => RANK.has(k)).sort((a, b) => RANK.get(a)! - RANK.get(b)!);
  const rest = keys.filter((k) => !RANK.has(k)).sort((a, b) => collator.compare(byKey.get(a)!, byKey.get(b)!));
  return [...ranked, ...rest].map((k) => byKey.get(k)!);
}

export function ipdrCellText(r: IpdrRecord, field: string): string {
  const v = r[field];
  if (BYTES.has(field)) return v === undefined || v === null || v === '' ? 'N/A' : typeof v === 'number' ? formatBytes(v) : String(v);
  if (v === undefined || v === null || String(v).trim() === '') return 'N/A';
  if (TIME.has(field)) return formatDateTime(v);
  return String(v);
}

export interface GridSort {
  field: string;
  dir: 'asc' | 'desc';
}
export const INITIAL_GRID_SORT: GridSort = { field: 'startTime', dir: 'desc' };

export function nextGridSort(s: GridSort, field: string): GridSort {
  return s.field === field && s.dir === 'asc' ? { field, dir: 'desc' } : { field, dir: 'asc' };
}

// Parsed times of a field over a whole list, kept while the list lives.
const timeKeys = new WeakMap<readonly IpdrRecord[], Map<string, Float64Array>>();

function fieldTimes(rows: readonly IpdrRecord[], field: string): Float64Array {
  let byField = timeKeys.get(rows);
  if (!byField) timeKeys.set(rows, (byField = new Map()));
  let t = byField.get(field);
  if (!t) {
    t = new Float64Array(rows.length);
    for (let i = 0; i < rows.length; i++) {
      const v = rows[i][field];
      const d = v === undefined ? null : parseDate(v);
      t[i] = d ? d.getTime() : 0;
    }
    byField.set(field, t);
  }
  return t;
}

/**
 * Typed sort of the whole list: times by parsed value (absent = 0), bytes and
 * ports as numbers (non-numbers = 0), texts lower-cased by code-unit order,
 * anything else equal. Equal records keep their order in both directions.
 */
export function sortIpdrRows(rows: readonly IpdrRecord[], sort: GridSort): IpdrRecord[] {
  const n = rows.length;
  const sign = sort.dir === 'asc' ? 1 : -1;
  let keys: Float64Array;
  if (TIME.has(sort.field)) {
    const t = fieldTimes(rows, sort.field);
    keys = new Float64Array(n);
    for (let i = 0; i < n; i++) keys[i] = sign * t[i];
  } else if (NUMBER.has(sort.field)) {
    keys = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const v = rows[i][sort.field];
      keys[i] = sign * (typeof v === 'number' && !Number.isNaN(v) ? v : 0);
    }
  } else {
    // Texts rank by their lower-cased form; non-texts are all equal, below every text.
    const texts: string[] = [];
    const isText = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      const v = rows[i][sort.field];
      if (typeof v === 'string') {
        isText[i] = 1;
        texts.push(v.toLowerCase());
      }
    }
    const ranks = codeUnitRanks(texts);
    keys = new Float64Array(n);
    let j = 0;
    for (let i = 0; i < n; i++) keys[i] = sign * (isText[i] ? ranks[j++] : -1);
  }
  const order = orderByNumbers(keys, allPositions(n));
  return Array.from(order, (i) => rows[i]);
}

export const gridCsvName = (date: string) => `ipdr_data_export_${date}.csv`;

/** The grid's CSV: its rows made as the export reads them. */
export function gridExport(rows: readonly IpdrRecord[], columns: readonly string[]): { headers: string[]; table: ExportRows } {
  const fields = columns.map(ipdrColumnField);
  const table = exportRows(rows, (r) => [
    ...fields.map((f) => (BYTES.has(f) ? (typeof r[f] === 'number' ? formatBytes(r[f]) : '0 Bytes') : ipdrCellText(r, f))),
    r.fileName,
  ]);
  return { headers: [...columns, 'Source File Name'], table };
}

export function gridCsv(rows: readonly IpdrRecord[], columns: readonly string[]): { headers: string[]; table: unknown[][] } {
  const { headers, table } = gridExport(rows, columns);
  return { headers, table: allRows(table) as unknown[][] };
}

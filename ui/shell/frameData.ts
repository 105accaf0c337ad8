// What the global export and report dialogs read: the records of every store
// (all of them, not the filtered ones), the dataset that belongs to the view
// on screen, and the CSV/JSON files built from it in chunks (Blob parts), so
// a million rows never become one giant string.
import { csvBlob, csvEscapeCell } from '../base/exportUtils';
import { yieldToEventLoop } from './globalSearch';

export interface SourceData {
  records: readonly object[];
  files: ReadonlyArray<{ name: string; sourceName: string; records: readonly unknown[] }>;
}

export interface FrameSources {
  cdr: SourceData;
  sms: SourceData;
  ipdr: SourceData;
  lac: SourceData;
  nagad: SourceData;
  bkash: SourceData;
  roket: SourceData;
  voip: SourceData;
}

/** Records of one source, tagged with `_source` when the dataset mixes sources. */
export interface DatasetPart {
  records: readonly object[];
  sourceTag?: string;
}

export interface Dataset {
  parts: DatasetPart[];
  exportName: string;
  reportName: string;
}

export function datasetSize(d: Dataset): number {
  let n = 0;
  for (const p of d.parts) n += p.records.length;
  return n;
}

type SourceKey = keyof FrameSources;

// Views that draw one source's records (its grid and the views built on it).
const VIEW_SOURCES: Record<string, [SourceKey, string]> = {
  data: ['cdr', 'cdr'],
  summary: ['cdr', 'cdr'],
  graph: ['cdr', 'cdr'],
  lacGraphAnalysis: ['cdr', 'cdr'],
  smsDataView: ['sms', 'sms'],
  smsDashboardView: ['sms', 'sms'],
  ipdrDataView: ['ipdr', 'ipdr'],
  ipdrAnalysis: ['ipdr', 'ipdr'],
  lacDataView: ['lac', 'lac'],
  lacTowerTravelPattern: ['lac', 'lac'],
  nagadDataGrid: ['nagad', 'nagad'],
  nagadNetworkVisualizer: ['nagad', 'nagad'],
  bkashDataGrid: ['bkash', 'bkash'],
  bkashNetworkVisualizer: ['bkash', 'bkash'],
  roketDataGrid: ['roket', 'roket'],
  voipDataGrid: ['voip', 'voip'],
};

/** The dataset of the view on screen, shared by the export and the report dialogs. */
export function currentViewDataset(viewId: string, s: FrameSources, purpose: 'export' | 'report'): Dataset {
  const hit = VIEW_SOURCES[viewId];
  if (hit) {
    const [key, name] = hit;
    return { parts: [{ records: s[key].records }], exportName: `${name}_data`, reportName: `${name}_report` };
  }
  if (purpose === 'report') return { parts: [{ records: s.cdr.records }], exportName: 'all_data', reportName: 'report' };
  return {
    parts: [
      { records: s.cdr.records, sourceTag: 'CDR' },
      { records: s.sms.records, sourceTag: 'SMS' },
      { records: s.ipdr.records, sourceTag: 'IPDR' },
    ],
    exportName: 'all_data',
    reportName: 'report',
  };
}

/** "All Data" of the export dialog: the six record sources, each tagged. */
export function allDataDataset(s: FrameSources): Dataset {
  return {
    parts: [
      { records: s.cdr.records, sourceTag: 'CDR' },
      { records: s.sms.records, sourceTag: 'SMS' },
      { records: s.ipdr.records, sourceTag: 'IPDR' },
      { records: s.lac.records, sourceTag: 'LAC' },
      { records: s.nagad.records, sourceTag: 'Nagad' },
      { records: s.bkash.records, sourceTag: 'Bkash' },
    ],
    exportName: 'all_data',
    reportName: 'report',
  };
}

/** Current date in UTC, yyyy-mm-dd, for file names. */
export function fileDateStamp(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export interface ChunkOptions {
  chunkRows?: number;
  yieldFn?: () => Promise<void>;
  isCancelled?: () => boolean;
}

const DEFAULT_CHUNK = 5000;

/**
 * Every field name that occurs in the dataset, in the order first seen
 * (`_source` right after the first tagged record's own fields), so records
 * with differing field sets lose nothing.
 */
export async function datasetColumns(d: Dataset, options: ChunkOptions = {}): Promise<string[]> {
  const chunk = options.chunkRows ?? DEFAULT_CHUNK * 4;
  const yieldFn = options.yieldFn ?? yieldToEventLoop;
  const seen = new Set<string>();
  let done = 0;
  for (const part of d.parts) {
    const rs = part.records;
    for (let i = 0; i < rs.length; i++) {
      for (const k in rs[i]) seen.add(k);
      if (part.sourceTag !== undefined) seen.add('_source');
      if (++done % chunk === 0) await yieldFn();
    }
  }
  return [...seen];
}

function cellOf(record: object, column: string, tag: string | undefined): unknown {
  if (column === '_source' && tag !== undefined) return tag;
  return (record as Record<string, unknown>)[column];
}

/** The CSV file of a dataset (CR LF lines, UTF-8), built chunk by chunk. */
export async function datasetCsvBlob(d: Dataset, columns: readonly string[], includeHeader: boolean, options: ChunkOptions = {}): Promise<Blob | null> {
  const chunk = options.chunkRows ?? DEFAULT_CHUNK;
  const yieldFn = options.yieldFn ?? yieldToEventLoop;
  const cancelled = options.isCancelled ?? (() => false);
  // Each chunk becomes its own Blob at once: the text is encoded a piece at a
  // time and the final Blob only joins them, so no step holds the thread long.
  const parts: Blob[] = [];
  if (includeHeader && columns.length > 0) parts.push(new Blob([columns.map(csvEscapeCell).join(',') + '\r\n']));
  const ncol = columns.length;
  const line: string[] = new Array(ncol);
  for (const part of d.parts) {
    const rs = part.records;
    for (let start = 0; start < rs.length; start += chunk) {
      const end = Math.min(rs.length, start + chunk);
      const lines: string[] = new Array(end - start);
      for (let i = start; i < end; i++) {
        const r = rs[i];
        for (let c = 0; c < ncol; c++) line[c] = csvEscapeCell(cellOf(r, columns[c], part.sourceTag));
        lines[i - start] = line.join(',');
      }
      parts.push(new Blob([lines.join('\r\n') + '\r\n']));
      await yieldFn();
      if (cancelled()) return null;
    }
  }
  return csvBlob(parts);
}

/**
 * The JSON file of a dataset: the same text as JSON.stringify(list, null, 2)
 * of the records (tagged ones with `_source` added), built chunk by chunk.
 */
export async function datasetJsonBlob(d: Dataset, options: ChunkOptions = {}): Promise<Blob | null> {
  const chunk = options.chunkRows ?? DEFAULT_CHUNK;
  const yieldFn = options.yieldFn ?? yieldToEventLoop;
  const cancelled = options.isCancelled ?? (() => false);
  if (datasetSize(d) === 0) return new Blob(['[]'], { type: 'application/json;charset=utf-8;' });
  const parts: Blob[] = [new Blob(['[\n'])];
  let first = true;
  for (const part of d.parts) {
    const rs = part.records;
    for (let start = 0; start < rs.length; start += chunk) {
      const end = Math.min(rs.length, start + chunk);
      const items: string[] = new Array(end - start);
      for (let i = start; i < end; i++) {
        const value = part.sourceTag === undefined ? rs[i] : { ...rs[i], _source: part.sourceTag };
        // Strings never hold a raw line break in JSON text, so indenting every
        // line break nests the element correctly.
        items[i - start] = '  ' + JSON.stringify(value, null, 2).replaceAll('\n', '\n  ');
      }
      parts.push(new Blob([(first ? '' : ',\n') + items.join(',\n')]));
      first = false;
      await yieldFn();
      if (cancelled()) return null;
    }
  }
  parts.push(new Blob(['\n]']));
  return new Blob(parts, { type: 'application/json;charset=utf-8;' });
}

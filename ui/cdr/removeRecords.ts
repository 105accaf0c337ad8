// Removal of single records from the stored files, by a set of ids: one pass
// over the files, and a file left without records is dropped. Each file
// notes the row numbers it lost, so a restore of the case removes them again.
import { carryOverRecords, type CdrFile } from './cdrFilters';
import { fieldReader } from './towerEnrichment';
import { wholeRowsAt } from './wholeRecord';

/** The files without those records; the same array when nothing was removed. */
export function removeRecordsFromFiles(files: CdrFile[], drop: ReadonlySet<string>): CdrFile[] {
  if (drop.size === 0) return files;
  let changed = false;
  const out: CdrFile[] = [];
  for (const f of files) {
    const at: number[] = [];
    const gone: number[] = [];
    // Read without making the records where the file keeps them as columns.
    const id = fieldReader(f.records, 'id');
    const row = fieldReader(f.records, 'rowIndex');
    for (let i = 0; i < f.records.length; i++) {
      if (!drop.has(id(i) as string)) at.push(i);
      else gone.push(row(i) as number);
    }
    if (at.length === f.records.length) {
      out.push(f);
      continue;
    }
    changed = true;
    if (at.length === 0) continue;
    const kept = Uint32Array.from(at);
    const records = wholeRowsAt(f.records, kept) ?? at.map((i) => f.records[i]);
    // The kept records' columns and placement are known already.
    carryOverRecords(f.records, records, kept);
    out.push({ ...f, records, removedRows: [...(f.removedRows ?? []), ...gone].sort((a, b) => a - b) });
  }
  return changed ? out : files;
}

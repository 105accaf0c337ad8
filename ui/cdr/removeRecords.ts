// Removal of single records from the stored files, by a set of ids: one pass
// over the files, and a file left without records is dropped.
import type { CdrFile } from './cdrFilters';

/** The files without those records; the same array when nothing was removed. */
export function removeRecordsFromFiles(files: CdrFile[], drop: ReadonlySet<string>): CdrFile[] {
  if (drop.size === 0) return files;
  let changed = false;
  const out: CdrFile[] = [];
  for (const f of files) {
    const kept = f.records.filter((r) => !drop.has(r.id));
    if (kept.length === f.records.length) {
      out.push(f);
      continue;
    }
    changed = true;
    if (kept.length > 0) out.push({ ...f, records: kept });
  }
  return changed ? out : files;
}

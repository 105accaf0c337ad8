// The IPDR store's record filter; pure, so the provider only memoises it.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { parseDate } from '../base/dateUtils';
import type { IpdrFile, IpdrFilterState, IpdrRecord } from './ipdrRecord';

export function filterIpdrRecords(records: readonly IpdrRecord[], f: IpdrFilterState): IpdrRecord[] {
  const term = f.searchTerm.toLowerCase();
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const servers = f.serverIPs && f.serverIPs.length > 0 ? new Set(f.serverIPs) : null;
  const apps = f.applicationTypes && f.applicationTypes.length > 0 ? new Set(f.applicationTypes) : null;
  const out: IpdrRecord[] = [];
  for (const r of records) {
    if (term) {
      let hit = false;
      for (const k in r) {
        const v = r[k];
        if (v !== undefined && String(v).toLowerCase().includes(term)) {
          hit = true;
          break;
        }
      }
      if (!hit) continue;
    }
    if ((!Number.isNaN(from) || !Number.isNaN(to)) && r.startTime) {
      const d = parseDate(r.startTime);
      const t = d ? d.getTime() : NaN;
      if (!Number.isNaN(t) && ((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to))) continue;
    }
    if (servers && r.serverIP !== undefined && !servers.has(r.serverIP)) continue;
    if (apps && r.applicationType !== undefined && !apps.has(r.applicationType)) continue;
    out.push(r);
  }
  return out;
}

/** Records of the selected files (all files when none is selected), filtered. */
export function globallyFilteredIpdr(files: readonly IpdrFile[], f: IpdrFilterState): IpdrRecord[] {
  const selected = new Set(f.selectedFileIds);
  const out: IpdrRecord[] = [];
  for (const file of files) {
    if (selected.size > 0 && !selected.has(file.id)) continue;
    for (const r of filterIpdrRecords(file.records, f)) out.push(r);
  }
  return out;
}

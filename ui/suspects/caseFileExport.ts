// Case-file exports and JSON import (pure parts, no React).
import { formatDateTime } from '../base/dateUtils';
import type { CaseStatus, InvestigationFile, NewInvestigationFile } from '../records/investigationFileTypes';
import { normalizeCaseSuspect } from './investigationFiles';

export const CASE_EXPORT_HEADERS = ['Case Name', 'Case Number', 'Status', 'Summary', 'Suspects Count', 'Created At', 'Updated At'];

export function caseExportRows(files: readonly InvestigationFile[]): unknown[][] {
  return files.map((f) => [
    f.caseName,
    f.caseNumber,
    f.status,
    f.summary,
    f.suspects.length,
    formatDateTime(f.createdAt),
    formatDateTime(f.updatedAt),
  ]);
}

export function caseJsonExport(files: readonly InvestigationFile[], now = new Date()) {
  return { exportDate: now.toISOString(), totalFiles: files.length, files };
}

const STATUSES = new Set(['Open', 'Closed', 'Cold']);

/**
 * The cases of an exported JSON text: the `files` array of an object or a
 * top-level array; entries without a case name are left out. Throws on
 * unreadable JSON.
 */
export function parseCaseJson(text: string): NewInvestigationFile[] {
  const data: unknown = JSON.parse(text);
  const list: unknown[] = Array.isArray(data)
    ? data
    : data && typeof data === 'object' && Array.isArray((data as { files?: unknown }).files)
      ? (data as { files: unknown[] }).files
      : [];
  const out: NewInvestigationFile[] = [];
  for (const e of list) {
    if (!e || typeof e !== 'object') continue;
    const r = e as Record<string, unknown>;
    if (typeof r.caseName !== 'string' || r.caseName.trim() === '') continue;
    out.push({
      caseName: r.caseName,
      caseNumber: typeof r.caseNumber === 'string' ? r.caseNumber : '',
      status: (STATUSES.has(r.status as string) ? r.status : 'Open') as CaseStatus,
      summary: typeof r.summary === 'string' ? r.summary : '',
      // Every list present, so a hand-written file cannot break the details view.
      suspects: Array.isArray(r.suspects) ? r.suspects.map(normalizeCaseSuspect) : [],
    });
  }
  return out;
}

const STATUS_RANK: Record<string, number> = { Open: 1, Closed: 2, Cold: 3 };
export type CaseSortKey = 'updated' | 'created' | 'name' | 'status';

export function sortCases(files: InvestigationFile[], key: CaseSortKey, descending: boolean): InvestigationFile[] {
  const cmp: Record<CaseSortKey, (a: InvestigationFile, b: InvestigationFile) => number> = {
    updated: (a, b) => (a.updatedAt < b.updatedAt ? -1 : a.updatedAt > b.updatedAt ? 1 : 0),
    created: (a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0),
    name: (a, b) => a.caseName.localeCompare(b.caseName),
    status: (a, b) => (STATUS_RANK[a.status] ?? 0) - (STATUS_RANK[b.status] ?? 0),
  };
  return [...files].sort((a, b) => (descending ? -1 : 1) * cmp[key](a, b));
}

export function caseMatchesSearch(f: InvestigationFile, text: string): boolean {
  const q = text.trim().toLowerCase();
  if (!q) return true;
  return (
    f.caseName.toLowerCase().includes(q) ||
    f.caseNumber.toLowerCase().includes(q) ||
    f.suspects.some(
      (s) => s.name.toLowerCase().includes(q) || s.msisdns.some((m) => m.includes(q)) || s.imeis.some((m) => m.includes(q)),
    )
  );
}

const SUSPECT_LISTS = ['msisdns', 'imeis', 'bkashNumbers', 'nagadNumbers', 'roketNumbers', 'voipNumbers', 'facebookIds', 'gmailAddresses'] as const;

/** The case as saved from the editor: suspect lists trimmed entry by entry, emptied entries dropped. */
export function cleanCaseForSave(f: InvestigationFile): InvestigationFile {
  return {
    ...f,
    suspects: f.suspects.map((s) => {
      const c = { ...s };
      for (const k of SUSPECT_LISTS) c[k] = (s[k] ?? []).map((v) => v.trim()).filter((v) => v !== '');
      return c;
    }),
  };
}

// Pure functions of case files: reading stored and served entries, completing new ones.
import type { CaseSuspect, InvestigationFile, NewInvestigationFile } from '../records/investigationFileTypes';

const STATUSES = new Set(['Open', 'Closed', 'Cold']);

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}
function texts(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
}

export function normalizeCaseSuspect(v: unknown): CaseSuspect {
  const r = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  return {
    id: text(r.id) || crypto.randomUUID(),
    name: text(r.name),
    msisdns: texts(r.msisdns),
    imeis: texts(r.imeis),
    bkashNumbers: texts(r.bkashNumbers),
    nagadNumbers: texts(r.nagadNumbers),
    roketNumbers: texts(r.roketNumbers),
    voipNumbers: texts(r.voipNumbers),
    facebookIds: texts(r.facebookIds),
    gmailAddresses: texts(r.gmailAddresses),
    nid: text(r.nid),
    address: text(r.address),
    notes: text(r.notes),
  };
}

function listOfObjects<T>(v: unknown): T[] {
  return Array.isArray(v) ? (v.filter((x) => x && typeof x === 'object') as T[]) : [];
}

/**
 * A stored or served case file with every list present, so a view never
 * meets a missing member; null when it has no id.
 */
export function normalizeInvestigationFile(v: unknown): InvestigationFile | null {
  if (!v || typeof v !== 'object') return null;
  const r = v as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '') return null;
  const file: InvestigationFile = {
    ...(r as unknown as InvestigationFile),
    id: r.id,
    caseName: text(r.caseName),
    caseNumber: text(r.caseNumber),
    status: (STATUSES.has(r.status as string) ? r.status : 'Open') as InvestigationFile['status'],
    folderName: text(r.folderName),
    assignedOfficer: text(r.assignedOfficer),
    summary: text(r.summary),
    suspects: Array.isArray(r.suspects) ? r.suspects.map(normalizeCaseSuspect) : [],
    tasks: listOfObjects(r.tasks),
    activityTimeline: listOfObjects(r.activityTimeline),
    createdAt: text(r.createdAt),
    updatedAt: text(r.updatedAt) || text(r.createdAt),
  };
  if (typeof r.isShared === 'boolean') file.isShared = r.isShared;
  else delete file.isShared;
  if (typeof r.isOwner === 'boolean') file.isOwner = r.isOwner;
  else delete file.isOwner;
  return file;
}

/** A new case file from the given fields: new id, times now, "Case created" unless a log is given. */
export function completeNewFile(fields: NewInvestigationFile, now = new Date().toISOString()): InvestigationFile {
  return {
    caseNumber: '',
    status: 'Open',
    folderName: '',
    assignedOfficer: '',
    summary: '',
    suspects: [],
    ...fields,
    id: crypto.randomUUID(),
    createdAt: now,
    updatedAt: now,
    tasks: fields.tasks ?? [],
    activityTimeline: fields.activityTimeline ?? [{ id: crypto.randomUUID(), timestamp: now, action: 'Case created' }],
    isShared: fields.isShared ?? false,
    isOwner: true,
  };
}

// Evidence and reports persist in IndexedDB: one normalised photo is already
// more than the web view's local-storage quota. Each write reports its own
// failure so the view can tell the user what was not kept.
import { databaseOpener, requestDone, transactionDone } from '../base/indexedDb';
import type { EvidenceImage, ForensicsReport } from './forensicsTypes';

export const EVIDENCE_STORE = 'imageForensicsEvidence';
export const REPORT_STORE = 'imageForensicsReports';
const DB_NAME = 'kestrium-image-forensics';
const DB_VERSION = 1;

export interface StoredEvidence extends Omit<EvidenceImage, 'file'> {
  /** Position in intake order. */
  order: number;
}

export interface EvidenceStorage {
  load(): Promise<{ evidence: EvidenceImage[]; reports: Map<string, ForensicsReport> }>;
  putEvidence(evidence: EvidenceImage, order: number): Promise<void>;
  deleteEvidence(id: string): Promise<void>;
  putReport(report: ForensicsReport): Promise<void>;
}

/** The picked file is never stored: only what the record says about it. */
export function toStored(evidence: EvidenceImage, order: number): StoredEvidence {
  const { file: _file, ...rest } = evidence;
  return { ...rest, chainOfCustody: [...rest.chainOfCustody], order };
}

export function fromStored(row: unknown): EvidenceImage | null {
  if (!row || typeof row !== 'object') return null;
  const r = row as Partial<StoredEvidence>;
  if (typeof r.id !== 'string' || typeof r.name !== 'string') return null;
  const { order: _order, ...rest } = r as StoredEvidence;
  return { ...rest, chainOfCustody: Array.isArray(r.chainOfCustody) ? r.chainOfCustody : [], file: undefined };
}

export function indexedDbStorage(factory: IDBFactory | undefined = globalThis.indexedDB): EvidenceStorage {
  const open = databaseOpener(factory, DB_NAME, DB_VERSION, [
    { name: EVIDENCE_STORE, options: { keyPath: 'id' } },
    { name: REPORT_STORE, options: { keyPath: 'evidenceId' } },
  ]);
  const write = async (store: string, op: (s: IDBObjectStore) => void) => {
    const db = await open();
    const tx = db.transaction(store, 'readwrite');
    op(tx.objectStore(store));
    await transactionDone(tx);
  };
  return {
    async load() {
      const db = await open();
      const tx = db.transaction([EVIDENCE_STORE, REPORT_STORE], 'readonly');
      const [rows, reportRows] = await Promise.all([
        requestDone(tx.objectStore(EVIDENCE_STORE).getAll()),
        requestDone(tx.objectStore(REPORT_STORE).getAll()),
      ]);
      const sorted = (rows as StoredEvidence[]).slice().sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
      const evidence = sorted.map(fromStored).filter((e): e is EvidenceImage => e !== null);
      const reports = new Map<string, ForensicsReport>();
      for (const r of reportRows as ForensicsReport[]) {
        if (r && typeof r.evidenceId === 'string') reports.set(r.evidenceId, { ...r, chainOfCustody: Array.isArray(r.chainOfCustody) ? r.chainOfCustody : [] });
      }
      return { evidence, reports };
    },
    putEvidence: (evidence, order) => write(EVIDENCE_STORE, (s) => s.put(toStored(evidence, order))),
    async deleteEvidence(id) {
      const db = await open();
      const tx = db.transaction([EVIDENCE_STORE, REPORT_STORE], 'readwrite');
      tx.objectStore(EVIDENCE_STORE).delete(id);
      tx.objectStore(REPORT_STORE).delete(id);
      await transactionDone(tx);
    },
    putReport: (report) => write(REPORT_STORE, (s) => s.put(report)),
  };
}

/** Keeps everything in memory; for tests and windows without IndexedDB. */
export function memoryStorage(): EvidenceStorage & { evidence: Map<string, StoredEvidence>; reports: Map<string, ForensicsReport> } {
  const evidence = new Map<string, StoredEvidence>();
  const reports = new Map<string, ForensicsReport>();
  return {
    evidence,
    reports,
    async load() {
      const list = [...evidence.values()].sort((a, b) => a.order - b.order).map(fromStored).filter((e): e is EvidenceImage => e !== null);
      return { evidence: list, reports: new Map(reports) };
    },
    async putEvidence(e, order) {
      evidence.set(e.id, structuredClone(toStored(e, order)));
    },
    async deleteEvidence(id) {
      evidence.delete(id);
      reports.delete(id);
    },
    async putReport(r) {
      reports.set(r.evidenceId, structuredClone(r));
    },
  };
}

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { newEvidenceId } from './evidenceIntake';
import { indexedDbStorage, type EvidenceStorage } from './evidenceStorage';
import type { CustodyEntry, EvidenceImage, ForensicsReport, ImageMetadata } from './forensicsTypes';

export interface ImageForensicsContextValue {
  evidenceImages: EvidenceImage[];
  activeEvidenceId: string | null;
  reports: ReadonlyMap<string, ForensicsReport>;
  /** Evidence and reports whose last write was refused (shown as not saved). */
  unsavedIds: ReadonlySet<string>;
  /** The latest refused write, as a sentence for the user; null when all is kept. */
  storageError: string | null;
  clearStorageError: () => void;
  addEvidenceImage: (file: File) => string;
  removeEvidenceImage: (id: string) => void;
  setActiveEvidence: (id: string | null) => void;
  updateEvidenceHash: (id: string, md5: string, sha256: string) => void;
  updateEvidenceExif: (id: string, metadata: ImageMetadata) => void;
  updateEvidenceNormalizedImage: (id: string, dataUrl: string) => void;
  addChainOfCustodyEntry: (id: string, action: string, details?: string) => void;
  generateReport: (id: string) => ForensicsReport;
  saveReport: (report: ForensicsReport) => void;
  getReport: (id: string) => ForensicsReport | undefined;
}

const ImageForensicsContext = createContext<ImageForensicsContextValue | null>(null);

function entry(action: string, details?: string): CustodyEntry {
  return details === undefined ? { timestamp: new Date().toISOString(), action } : { timestamp: new Date().toISOString(), action, details };
}

function messageOf(e: unknown): string {
  if (e && typeof e === 'object' && 'message' in e && (e as { message: unknown }).message) return String((e as { message: unknown }).message);
  if (e && typeof e === 'object' && 'name' in e) return String((e as { name: unknown }).name);
  return String(e);
}

export function ImageForensicsProvider({ children, storage }: { children: ReactNode; storage?: EvidenceStorage }) {
  const store = useRef<EvidenceStorage>(storage ?? indexedDbStorage());
  const evidenceRef = useRef<EvidenceImage[]>([]);
  const reportsRef = useRef<Map<string, ForensicsReport>>(new Map());
  const [evidenceImages, setEvidenceImages] = useState<EvidenceImage[]>([]);
  const [reports, setReports] = useState<ReadonlyMap<string, ForensicsReport>>(new Map());
  const [activeEvidenceId, setActiveEvidenceId] = useState<string | null>(null);
  const [unsavedIds, setUnsavedIds] = useState<ReadonlySet<string>>(new Set());
  const [storageError, setStorageError] = useState<string | null>(null);
  // Writes of one record run one after another, so an older state can never
  // land after a newer one.
  const chains = useRef(new Map<string, Promise<void>>());

  const markSaved = useCallback((key: string, ok: boolean, what?: string, error?: unknown) => {
    setUnsavedIds((prev) => {
      if (ok === !prev.has(key)) return prev;
      const next = new Set(prev);
      if (ok) next.delete(key);
      else next.add(key);
      return next;
    });
    if (!ok) setStorageError(`Could not save ${what}: ${messageOf(error)}. It stays available until the window is closed.`);
  }, []);

  const queue = useCallback((key: string, what: string, write: () => Promise<void>) => {
    const prev = chains.current.get(key) ?? Promise.resolve();
    const next = prev.then(write).then(
      () => markSaved(key, true),
      (e) => markSaved(key, false, what, e),
    );
    chains.current.set(key, next);
  }, [markSaved]);

  const persistEvidence = useCallback((id: string) => {
    const name = evidenceRef.current.find((e) => e.id === id)?.name ?? '';
    queue(id, `evidence "${name}"`, async () => {
      const list = evidenceRef.current;
      const index = list.findIndex((e) => e.id === id);
      if (index < 0) return;
      await store.current.putEvidence(list[index], index);
    });
  }, [queue]);

  const commitEvidence = useCallback((next: EvidenceImage[]) => {
    evidenceRef.current = next;
    setEvidenceImages(next);
  }, []);

  const commitReports = useCallback((next: Map<string, ForensicsReport>) => {
    reportsRef.current = next;
    setReports(next);
  }, []);

  useEffect(() => {
    let live = true;
    store.current.load().then(
      ({ evidence, reports: saved }) => {
        if (!live) return;
        // Anything taken in while the saved list was loading comes after it.
        const known = new Set(evidence.map((e) => e.id));
        commitEvidence([...evidence, ...evidenceRef.current.filter((e) => !known.has(e.id))]);
        const merged = new Map(saved);
        for (const [k, v] of reportsRef.current) merged.set(k, v);
        commitReports(merged);
      },
      (e) => {
        if (live) setStorageError(`Saved evidence could not be read: ${messageOf(e)}. New evidence is kept until the window is closed.`);
      },
    );
    return () => {
      live = false;
    };
  }, [commitEvidence, commitReports]);

  const update = useCallback(
    (id: string, change: (e: EvidenceImage) => EvidenceImage) => {
      let found = false;
      const next = evidenceRef.current.map((e) => {
        if (e.id !== id) return e;
        found = true;
        return change(e);
      });
      if (!found) return;
      commitEvidence(next);
      persistEvidence(id);
    },
    [commitEvidence, persistEvidence],
  );

  const addEvidenceImage = useCallback(
    (file: File) => {
      const id = newEvidenceId();
      const record: EvidenceImage = {
        id,
        file,
        name: file.name,
        size: file.size,
        uploadedAt: new Date().toISOString(),
        chainOfCustody: [entry('Image uploaded', `File: ${file.name}, Size: ${(file.size / 1024).toFixed(2)} KB`)],
      };
      commitEvidence([...evidenceRef.current, record]);
      setActiveEvidenceId(id);
      persistEvidence(id);
      return id;
    },
    [commitEvidence, persistEvidence],
  );

  const removeEvidenceImage = useCallback(
    (id: string) => {
      commitEvidence(evidenceRef.current.filter((e) => e.id !== id));
      if (reportsRef.current.has(id)) {
        const next = new Map(reportsRef.current);
        next.delete(id);
        commitReports(next);
      }
      setActiveEvidenceId((a) => (a === id ? null : a));
      queue(id, 'the deletion', () => store.current.deleteEvidence(id));
    },
    [commitEvidence, commitReports, queue],
  );

  const addChainOfCustodyEntry = useCallback(
    (id: string, action: string, details?: string) => update(id, (e) => ({ ...e, chainOfCustody: [...e.chainOfCustody, entry(action, details)] })),
    [update],
  );

  const updateEvidenceHash = useCallback(
    (id: string, md5: string, sha256: string) =>
      update(id, (e) => ({
        ...e,
        hashMD5: md5,
        hashSHA256: sha256,
        chainOfCustody: [...e.chainOfCustody, entry('Hash verification completed', `MD5: ${md5.slice(0, 16)}..., SHA256: ${sha256.slice(0, 16)}...`)],
      })),
    [update],
  );

  const updateEvidenceExif = useCallback(
    (id: string, metadata: ImageMetadata) =>
      update(id, (e) => ({
        ...e,
        exifData: metadata,
        metadata,
        chainOfCustody: [...e.chainOfCustody, entry('EXIF metadata extracted', 'Metadata analysis completed')],
      })),
    [update],
  );

  const updateEvidenceNormalizedImage = useCallback(
    (id: string, dataUrl: string) => update(id, (e) => ({ ...e, normalizedImage: dataUrl })),
    [update],
  );

  const generateReport = useCallback((id: string): ForensicsReport => {
    const evidence = evidenceRef.current.find((e) => e.id === id);
    if (!evidence) throw new Error('Evidence not found');
    const earlier = reportsRef.current.get(id);
    return { ...(earlier ?? {}), evidenceId: id, generatedAt: new Date().toISOString(), chainOfCustody: [...evidence.chainOfCustody] };
  }, []);

  const saveReport = useCallback(
    (report: ForensicsReport) => {
      const next = new Map(reportsRef.current);
      next.set(report.evidenceId, report);
      commitReports(next);
      addChainOfCustodyEntry(report.evidenceId, 'Forensics report generated', 'Complete analysis report created');
      queue('report:' + report.evidenceId, 'the report', () => store.current.putReport(report));
    },
    [addChainOfCustodyEntry, commitReports, queue],
  );

  const getReport = useCallback((id: string) => reportsRef.current.get(id), []);
  const clearStorageError = useCallback(() => setStorageError(null), []);

  const value = useMemo<ImageForensicsContextValue>(
    () => ({
      evidenceImages,
      activeEvidenceId,
      reports,
      unsavedIds,
      storageError,
      clearStorageError,
      addEvidenceImage,
      removeEvidenceImage,
      setActiveEvidence: setActiveEvidenceId,
      updateEvidenceHash,
      updateEvidenceExif,
      updateEvidenceNormalizedImage,
      addChainOfCustodyEntry,
      generateReport,
      saveReport,
      getReport,
    }),
    [evidenceImages, activeEvidenceId, reports, unsavedIds, storageError, clearStorageError, addEvidenceImage, removeEvidenceImage,
      updateEvidenceHash, updateEvidenceExif, updateEvidenceNormalizedImage, addChainOfCustodyEntry, generateReport, saveReport, getReport],
  );
  return <ImageForensicsContext.Provider value={value}>{children}</ImageForensicsContext.Provider>;
}

export function useImageForensicsContext(): ImageForensicsContextValue {
  const ctx = useContext(ImageForensicsContext);
  if (!ctx) throw new Error('useImageForensicsContext must be used within ImageForensicsProvider');
  return ctx;
}

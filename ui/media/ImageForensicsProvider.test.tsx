// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { ImageForensicsProvider, useImageForensicsContext } from './ImageForensicsProvider';
import { indexedDbStorage, memoryStorage, type EvidenceStorage } from './evidenceStorage';
import type { ImageMetadata } from './forensicsTypes';

const photo = (name = 'scene.jpg') => new File([new Uint8Array(2048)], name, { type: 'image/jpeg' });
const metadata: ImageMetadata = { fileSize: 2048, fileName: 'scene.jpg', mimeType: 'image/jpeg', lastModified: '2026-01-01T00:00:00.000Z', cameraFacing: 'unknown', selfieLikely: false };

function setup(storage: EvidenceStorage) {
  const wrapper = ({ children }: { children: ReactNode }) => <ImageForensicsProvider storage={storage}>{children}</ImageForensicsProvider>;
  return renderHook(() => useImageForensicsContext(), { wrapper });
}

describe('evidence store', () => {
  it('writes the chain of custody in the order of the intake steps and keeps it across a reload', async () => {
    const storage = memoryStorage();
    const { result, unmount } = setup(storage);
    let id = '';
    act(() => {
      id = result.current.addEvidenceImage(photo());
    });
    expect(id).toMatch(/^evidence_\d+_[0-9a-z]{9}$/);
    act(() => result.current.updateEvidenceHash(id, 'a'.repeat(32), 'b'.repeat(64)));
    act(() => result.current.updateEvidenceExif(id, metadata));
    act(() => result.current.addChainOfCustodyEntry(id, 'EXIF analysis completed'));
    act(() => result.current.saveReport(result.current.generateReport(id)));
    const entries = result.current.evidenceImages[0].chainOfCustody;
    expect(entries.map((e) => [e.action, e.details])).toEqual([
      ['Image uploaded', 'File: scene.jpg, Size: 2.00 KB'],
      ['Hash verification completed', `MD5: ${'a'.repeat(16)}..., SHA256: ${'b'.repeat(16)}...`],
      ['EXIF metadata extracted', 'Metadata analysis completed'],
      ['EXIF analysis completed', undefined],
      ['Forensics report generated', 'Complete analysis report created'],
    ]);
    expect(result.current.getReport(id)?.chainOfCustody).toHaveLength(4);
    await waitFor(() => expect(storage.evidence.get(id)?.chainOfCustody).toHaveLength(5));
    unmount();

    const again = setup(storage);
    await waitFor(() => expect(again.result.current.evidenceImages).toHaveLength(1));
    const reloaded = again.result.current.evidenceImages[0];
    expect(reloaded.file).toBeUndefined();
    expect(reloaded.hashMD5).toBe('a'.repeat(32));
    expect(again.result.current.activeEvidenceId).toBeNull();
    expect(again.result.current.reports.get(id)?.evidenceId).toBe(id);
  });

  it('regenerates a report with a new time and drops it with its evidence', async () => {
    const { result } = setup(memoryStorage());
    let id = '';
    act(() => {
      id = result.current.addEvidenceImage(photo());
    });
    expect(() => result.current.generateReport('nope')).toThrow('Evidence not found');
    const first = { ...result.current.generateReport(id), deepfakeDetection: { isDeepfake: false, probability: 0.05, artifacts: [] } };
    act(() => result.current.saveReport(first));
    await new Promise((r) => setTimeout(r, 5));
    const second = result.current.generateReport(id);
    expect(second.generatedAt >= first.generatedAt).toBe(true);
    expect(second.deepfakeDetection?.probability).toBe(0.05); // carried over from the saved one
    expect(second.chainOfCustody).toHaveLength(2);
    act(() => result.current.removeEvidenceImage(id));
    expect(result.current.activeEvidenceId).toBeNull();
    expect(result.current.reports.has(id)).toBe(false);
  });

  it('shows a refused write and does not show the evidence as saved', async () => {
    const storage: EvidenceStorage = {
      load: async () => ({ evidence: [], reports: new Map() }),
      putEvidence: async () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      },
      deleteEvidence: async () => undefined,
      putReport: async () => undefined,
    };
    const { result } = setup(storage);
    let id = '';
    act(() => {
      id = result.current.addEvidenceImage(photo('big.jpg'));
    });
    await waitFor(() => expect(result.current.unsavedIds.has(id)).toBe(true));
    expect(result.current.storageError).toMatch(/^Could not save evidence "big.jpg": The quota has been exceeded\./);
    // The evidence stays usable in this window.
    expect(result.current.evidenceImages.map((e) => e.name)).toEqual(['big.jpg']);
  });

  it('round-trips through IndexedDB without the picked file', async () => {
    const storage = indexedDbStorage(indexedDB);
    const first = setup(storage);
    let id = '';
    act(() => {
      id = first.result.current.addEvidenceImage(photo('a.jpg'));
    });
    act(() => first.result.current.updateEvidenceNormalizedImage(id, 'data:image/jpeg;base64,AAAA'));
    act(() => {
      first.result.current.addEvidenceImage(photo('b.jpg'));
    });
    await waitFor(async () => expect((await storage.load()).evidence.map((e) => e.name)).toEqual(['a.jpg', 'b.jpg']));
    const loaded = await storage.load();
    expect(loaded.evidence[0].normalizedImage).toBe('data:image/jpeg;base64,AAAA');
    expect(loaded.evidence[0].file).toBeUndefined();
    act(() => first.result.current.removeEvidenceImage(id));
    await waitFor(async () => expect((await storage.load()).evidence.map((e) => e.name)).toEqual(['b.jpg']));
  });

  it('fails outside the provider with its own text', () => {
    expect(() => renderHook(() => useImageForensicsContext())).toThrow('useImageForensicsContext must be used within ImageForensicsProvider');
  });
});

// @vitest-environment jsdom
// The intake as the view runs it: the picked file is read only by the
// hashing (and then the metadata reader and the normalisation), never by
// the evidence strip while it is taken in; a file that cannot be taken in
// leaves the evidence store as it was.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { DigestProgress, EvidenceDigests } from './evidenceDigests';
import { ImageForensicsProvider } from './ImageForensicsProvider';
import { ImageForensicsView } from './ImageForensicsView';
import { memoryStorage } from './evidenceStorage';

const hashing = vi.hoisted(() => ({ calls: [] as { file: Blob; onProgress?: DigestProgress; resolve: (d: EvidenceDigests) => void }[] }));
const normalising = vi.hoisted(() => ({ fail: new Set<string>() }));

vi.mock('./evidenceIntake', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./evidenceIntake')>()),
  computeFileDigests: (file: Blob, onProgress?: DigestProgress) =>
    new Promise<EvidenceDigests>((resolve) => hashing.calls.push({ file, onProgress, resolve })),
}));
vi.mock('./forensicsCanvas', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./forensicsCanvas')>()),
  decodeSize: async () => null,
  normalizeEvidenceImage: async (file: File) => {
    if (normalising.fail.has(file.name)) throw new Error('Failed to load image');
    return `data:image/jpeg;base64,${btoa(file.name)}`;
  },
}));

const DIGESTS = { md5: '0'.repeat(32), sha256: 'f'.repeat(64) };
const photo = (name: string) => new File([new Uint8Array(4096)], name, { type: 'image/png' });

let objectUrls: Blob[];
beforeEach(() => {
  hashing.calls.length = 0;
  normalising.fail.clear();
  objectUrls = [];
  URL.createObjectURL = (b: Blob) => {
    objectUrls.push(b);
    return 'blob:picked';
  };
  URL.revokeObjectURL = () => undefined;
});
afterEach(cleanup);

function view() {
  const storage = memoryStorage();
  render(
    <ImageForensicsProvider storage={storage}>
      <ImageForensicsView />
    </ImageForensicsProvider>,
  );
  return storage;
}

const pick = (files: File[]) => fireEvent.change(screen.getByTestId('ifx-file-input'), { target: { files } });

async function finishHashing(index: number) {
  await waitFor(() => expect(hashing.calls).toHaveLength(index + 1));
  await act(async () => hashing.calls[index].resolve(DIGESTS));
}

describe('intake in the view', () => {
  it('keeps the picked file out of the evidence strip until its normalised copy shows', async () => {
    view();
    const file = photo('big.png');
    pick([file]);
    await waitFor(() => expect(hashing.calls).toHaveLength(1));
    expect(hashing.calls[0].file).toBe(file);
    act(() => hashing.calls[0].onProgress?.(2048, 4096));
    expect(screen.getByLabelText('Hashing progress')).toHaveProperty('value', 0.5);
    expect(screen.getByText('Preparing preview...')).toBeTruthy();
    expect(document.querySelector('.ifx-thumb img')).toBeNull();
    await finishHashing(0);
    await waitFor(() => expect(document.querySelector('.ifx-busy')).toBeNull());
    // The strip shows the copy once the intake's last step has rendered, which a loaded machine may take a moment for.
    await waitFor(() => expect(document.querySelector('.ifx-thumb img')?.getAttribute('src')).toBe(`data:image/jpeg;base64,${btoa('big.png')}`));
    expect(screen.getByText(DIGESTS.sha256)).toBeTruthy();
    // No image element (nor anything else through an object URL) read the picked file.
    expect(objectUrls).toEqual([]);
  });

  it('drops the record of a file that does not decode and keeps the evidence taken in before', async () => {
    const storage = view();
    normalising.fail.add('broken.png');
    pick([photo('good.png'), photo('broken.png'), photo('after.png')]);
    await finishHashing(0);
    await finishHashing(1);
    await waitFor(() => expect(document.querySelector('.ifx-busy')).toBeNull());
    expect(screen.getByRole('alert').textContent).toContain('Failed to load image');
    // The batch stops at the failure; the earlier photo stays, active, and nothing of the broken one is kept.
    expect(hashing.calls).toHaveLength(2);
    expect(screen.getByText('1 image(s)')).toBeTruthy();
    expect(screen.getByText('Active Evidence: good.png')).toBeTruthy();
    await waitFor(() => expect([...storage.evidence.values()].map((e) => e.name)).toEqual(['good.png']));
    expect(storage.evidence.values().next().value?.normalizedImage).toBe(`data:image/jpeg;base64,${btoa('good.png')}`);
  });
});

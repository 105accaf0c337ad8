// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { FaceMatchingProvider } from './FaceMatchingProvider';
import { FaceMatchingView } from './FaceMatchingView';
import { FaceRecognitionService } from './faceRecognitionService';
import { FACE_PROFILES_KEY, SAVE_FAILED_TEXT, type ProfileStorage } from './faceProfileStore';
import type { FaceDetectionResult } from './faceTypes';
import type { FaceRuntime } from './faceRuntime';

class MemoryStorage implements ProfileStorage {
  data = new Map<string, string>();
  quota = Infinity;
  getItem(k: string) {
    return this.data.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (v.length > this.quota) throw new DOMException('quota', 'QuotaExceededError');
    this.data.set(k, v);
  }
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: Error) => void;
  const promise = new Promise<T>((ok, bad) => ((resolve = ok), (reject = bad)));
  return { promise, resolve, reject };
}

function descriptor(seed: number): Float32Array {
  return Float32Array.from({ length: 128 }, (_, i) => Math.sin(i * seed) / 4);
}

function detection(seed: number, gender?: 'male' | 'female'): FaceDetectionResult {
  return {
    faces: [{ descriptor: descriptor(seed), detection: { x: 0, y: 0, width: 400, height: 400 }, landmarks: [], gender, genderProbability: gender ? 0.9 : 0 }],
    imageWidth: 1000,
    imageHeight: 1000,
  };
}

/** A service whose detections the test answers one by one. */
class ScriptedService extends FaceRecognitionService {
  pending: { resolve: (r: FaceDetectionResult) => void }[] = [];
  constructor() {
    super({ runtime: {} as FaceRuntime, sources: [] });
  }
  override detectFaces(): Promise<FaceDetectionResult> {
    const d = deferred<FaceDetectionResult>();
    this.pending.push(d);
    return d.promise;
  }
  override base64ToImage() {
    return Promise.resolve({ width: 10, height: 10 } as HTMLImageElement);
  }
  override enhanceImageForDetection(img: HTMLImageElement | HTMLCanvasElement) {
    return img as HTMLCanvasElement;
  }
  async fail(err: Error) {
    await vi.waitFor(() => expect(this.pending.length).toBeGreaterThan(0));
    await act(async () => (this.pending.shift() as unknown as { reject: (e: Error) => void }).reject(err));
  }
  async answer(r: FaceDetectionResult) {
    await vi.waitFor(() => expect(this.pending.length).toBeGreaterThan(0));
    await act(async () => this.pending.shift()!.resolve(r));
  }
}

function photo(name = 'face.jpg') {
  return new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0])], name, { type: 'image/jpeg' });
}

function setup(storage = new MemoryStorage()) {
  const service = new ScriptedService();
  render(
    <FaceMatchingProvider storage={storage}>
      <FaceMatchingView service={service} />
    </FaceMatchingProvider>,
  );
  return { service, storage };
}

async function pickProfilePhoto(service: ScriptedService, seed = 1, gender?: 'male' | 'female') {
  fireEvent.change(screen.getByTestId('profile-input'), { target: { files: [photo()] } });
  await service.answer(detection(seed, gender));
  await within(screen.getByRole('region', { name: /Suspect Profile তৈরি করুন/ })).findByText('1 Face Detected');
}

async function enrol(service: ScriptedService, name: string, seed = 1) {
  await pickProfilePhoto(service, seed);
  fireEvent.change(screen.getByLabelText(/Suspect Name/), { target: { value: `  ${name}  ` } });
  fireEvent.click(screen.getByRole('button', { name: /ডাটাবেজে সেভ করুন/ }));
  await service.answer(detection(seed));
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('FaceMatchingView', () => {
  it('enrols a profile and finds it with a query photo of the same face', async () => {
    const { service, storage } = setup();
    await enrol(service, 'Rahim');
    await screen.findByText('Face Database (1)');
    expect(JSON.parse(storage.getItem(FACE_PROFILES_KEY)!)[0]).toMatchObject({ suspectName: 'Rahim', metadata: { quality: 'high' } });

    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [photo('cctv.jpg')] } });
    await service.answer(detection(1));
    await screen.findByText('1 Match Found');
    const card = screen.getByTestId('face-match');
    expect(card.textContent).toContain('Rahim');
    expect(card.textContent).toContain('100.0% Match');
    expect(card.textContent).toContain('Very strong match');
  });

  it('tells a query photo without matches and one against an empty database apart', async () => {
    const { service } = setup();
    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [photo()] } });
    await service.answer(detection(1));
    await screen.findByText(/ডাটাবেজে কোন Suspect Profile নেই/);

    await enrol(service, 'Karim', 1);
    fireEvent.click(screen.getByRole('button', { name: 'Clear Image' }));
    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [photo()] } });
    await service.answer(detection(7));
    await screen.findByText(/কোন Match পাওয়া যায়নি। Threshold \(0.72\)/);
  });

  it('rejects a file that is not an image', () => {
    setup();
    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [new File(['x'], 'a.txt', { type: 'text/plain' })] } });
    expect(screen.getByRole('alert').textContent).toContain('দয়া করে একটি বৈধ ছবি ফাইল আপলোড করুন (JPG, PNG, WebP)');
  });

  it('Cancel drops a save that finishes afterwards', async () => {
    const { service, storage } = setup();
    await pickProfilePhoto(service);
    fireEvent.change(screen.getByLabelText(/Suspect Name/), { target: { value: 'Late' } });
    fireEvent.click(screen.getByRole('button', { name: /ডাটাবেজে সেভ করুন/ }));
    await screen.findByText('Cancel / বাতিল করুন');
    fireEvent.click(screen.getByText('Cancel / বাতিল করুন'));
    expect(screen.queryByRole('dialog')).toBeNull();
    screen.getByText('Processing cancelled by user');

    await service.answer(detection(1));
    expect(screen.getByText('Face Database (0)')).toBeTruthy();
    expect(storage.getItem(FACE_PROFILES_KEY)).toBeNull();
  });

  it('Cancel drops a search that finishes afterwards', async () => {
    const { service } = setup();
    await enrol(service, 'Rahim');
    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [photo()] } });
    await vi.waitFor(() => expect(service.pending.length).toBe(1));
    fireEvent.click(screen.getByText('Cancel / বাতিল করুন'));
    await service.answer(detection(1));
    expect(screen.queryByTestId('face-match')).toBeNull();
    screen.getByText('Processing cancelled by user');
  });

  it('shows an error and no saved profile when storage is full', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = new MemoryStorage();
    storage.quota = 100;
    const { service } = setup(storage);
    await enrol(service, 'Too big');
    await screen.findByText(SAVE_FAILED_TEXT);
    expect(screen.getByText('Face Database (0)')).toBeTruthy();
    // The form stays filled so nothing typed is lost.
    expect((screen.getByLabelText(/Suspect Name/) as HTMLInputElement).value).toBe('  Too big  ');
  });

  it('offers a retry when the models cannot be loaded for a profile photo', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { service } = setup();
    vi.spyOn(service, 'reset').mockImplementation(() => {});
    const load = vi.spyOn(service, 'loadModels').mockResolvedValue();
    fireEvent.change(screen.getByTestId('profile-input'), { target: { files: [photo()] } });
    await service.fail(new Error('Failed to load models from all sources. Last error: Unknown'));
    await screen.findByText(/^Face Detection Models লোড করতে ব্যর্থ হয়েছে/);
    fireEvent.click(screen.getByRole('button', { name: 'আবার চেষ্টা করুন / Retry' }));
    await vi.waitFor(() => expect(alert).toHaveBeenCalledWith('✅ Models loaded successfully! You can now upload images.'));
    expect(load).toHaveBeenCalledTimes(1);

    load.mockRejectedValueOnce(new Error('offline'));
    fireEvent.change(screen.getByTestId('profile-input'), { target: { files: [photo()] } });
    await service.fail(new Error('Failed to load models from all sources. Last error: Unknown'));
    fireEvent.click(await screen.findByRole('button', { name: 'আবার চেষ্টা করুন / Retry' }));
    await screen.findByText('Retry failed: offline. Please check browser console (F12) for details.');
  });

  it('renames a profile, refusing a blank name, and the shown match follows', async () => {
    const { service, storage } = setup();
    await enrol(service, 'Old');
    fireEvent.change(screen.getByTestId('query-input'), { target: { files: [photo()] } });
    await service.answer(detection(1));
    await screen.findByText('1 Match Found');

    fireEvent.click(screen.getByRole('button', { name: 'নাম সংশোধন করুন' }));
    const field = screen.getByLabelText('সন্দেহভাজনের নাম লিখুন');
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'নাম সংরক্ষণ' }));
    screen.getByText('সন্দেহভাজনের নাম খালি রাখা যাবে না।');
    fireEvent.change(field, { target: { value: ' New ' } });
    fireEvent.click(screen.getByRole('button', { name: 'নাম সংরক্ষণ' }));

    expect(screen.getByTestId('face-match').textContent).toContain('New');
    expect(JSON.parse(storage.getItem(FACE_PROFILES_KEY)!)[0].suspectName).toBe('New');
  });
});

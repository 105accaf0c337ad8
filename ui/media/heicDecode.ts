// HEIC/HEIF to JPEG: the decoder (a 2 MB WebAssembly build) runs on a worker
// started on first use; the JPEG is encoded here on a canvas.
import { isBlob, INVALID_FILE, jpegNameFor } from './evidenceIntake';

interface Reply {
  id: number;
  width?: number;
  height?: number;
  data?: ArrayBuffer;
  error?: string;
}

let worker: Worker | null = null;
let nextId = 1;
const pending = new Map<number, { resolve: (r: Reply) => void; reject: (e: Error) => void }>();

function heicWorker(): Worker {
  if (worker) return worker;
  const w = new Worker(new URL('./heicWorker.ts', import.meta.url), { type: 'module' });
  w.onmessage = (event: MessageEvent<Reply>) => {
    const p = pending.get(event.data.id);
    if (!p) return;
    pending.delete(event.data.id);
    p.resolve(event.data);
  };
  w.onerror = (event) => {
    event.preventDefault();
    // A crashed decoder fails every waiting photo; the next one starts a new worker.
    for (const p of pending.values()) p.reject(new Error(event.message || 'HEIC decoder failed'));
    pending.clear();
    w.terminate();
    worker = null;
  };
  worker = w;
  return w;
}

/** RGBA pixels of the first image of a HEIC/HEIF file. */
export async function decodeHeic(file: Blob): Promise<ImageData> {
  const bytes = await file.arrayBuffer();
  const id = nextId++;
  const reply = await new Promise<Reply>((resolve, reject) => {
    pending.set(id, { resolve, reject });
    heicWorker().postMessage({ id, bytes }, [bytes]);
  });
  if (reply.error || !reply.data || !reply.width || !reply.height) throw new Error(reply.error || 'HEIF processing error');
  return new ImageData(new Uint8ClampedArray(reply.data), reply.width, reply.height);
}

/** A JPEG (quality 0.92) of the photo's first image, named with ".jpg". */
export async function convertHeicToJpeg(file: Blob, name?: string): Promise<File> {
  if (!isBlob(file)) throw new Error(INVALID_FILE);
  const pixels = await decodeHeic(file);
  const canvas = document.createElement('canvas');
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Could not get canvas context');
  ctx.putImageData(pixels, 0, 0);
  const blob = await new Promise<Blob>((resolve, reject) =>
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('Failed to create blob'))), 'image/jpeg', 0.92),
  );
  const base = name || (file instanceof File ? file.name : '') || 'image';
  return new File([blob], jpegNameFor(base), { type: 'image/jpeg' });
}

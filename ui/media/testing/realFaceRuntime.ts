// The real face runtime in Node for the smoke test and the benchmark: the
// browser build of face-api on the CPU backend, models fetched over loopback
// from the models/ folder the build embeds, photos decoded by ImageMagick into
// pixel tensors (Node has no image decoder of its own).
import { createServer, type Server } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createFaceApiRuntime } from '../faceApiRuntime';
import type { FaceRuntime } from '../faceRuntime';

type FaceApi = typeof import('@vladmandic/face-api');

const here = dirname(fileURLToPath(import.meta.url));
export const MODELS_DIR = resolve(here, '../../../models');
export const FIXTURES_DIR = resolve(here, '../fixtures');

export function requireGeneratedFiles(): void {
  const missing = [join(MODELS_DIR, 'face_recognition_model.bin'), join(FIXTURES_DIR, 'sample1.jpg')].filter((f) => !existsSync(f));
  if (missing.length) throw new Error(`missing ${missing.join(', ')}: run scripts/gen-models first`);
}

let libPromise: Promise<FaceApi> | null = null;

/** The browser bundle of face-api, made to treat Node as a browser-like host for tfjs. */
export function loadFaceApiInNode(): Promise<FaceApi> {
  if (!libPromise) {
    const g = globalThis as Record<string, unknown>;
    // tfjs' own Node platform needs util.TextEncoder from a require() the
    // browser bundle stubs out; its browser platform needs only fetch.
    g.window ??= globalThis;
    g.document ??= {};
    libPromise = import('@vladmandic/face-api/dist/face-api.esm.js' as string) as Promise<FaceApi>;
  }
  return libPromise;
}

export function nodeFaceRuntime(): FaceRuntime {
  return createFaceApiRuntime({ loadLibrary: loadFaceApiInNode, backends: ['cpu'] });
}

/** Serves models/ on 127.0.0.1 the way the host serves its "/models/" assets. */
export async function serveModels(): Promise<{ url: string; close: () => Promise<void> }> {
  const server: Server = createServer(async (req, res) => {
    const name = basename(decodeURIComponent((req.url ?? '').split('?')[0]));
    if (!(req.url ?? '').startsWith('/models/') || !/^[\w.-]+\.(bin|json)$/.test(name)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(MODELS_DIR, name));
      res.writeHead(200, { 'Content-Type': name.endsWith('.json') ? 'application/json' : 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const addr = server.address();
  const port = typeof addr === 'object' && addr ? addr.port : 0;
  return { url: `http://127.0.0.1:${port}/models`, close: () => new Promise((ok) => server.close(() => ok())) };
}

export interface Pixels {
  width: number;
  height: number;
  rgb: Uint8Array;
}

/** Decodes (and optionally crops / resizes) a photo with ImageMagick. */
export function decodePhoto(file: string, ops: string[] = []): Pixels {
  const size = execFileSync('convert', [file, ...ops, '-format', '%w %h', 'info:']).toString().trim().split(' ').map(Number);
  const raw = execFileSync('convert', [file, ...ops, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 28 });
  return { width: size[0], height: size[1], rgb: new Uint8Array(raw.buffer, raw.byteOffset, raw.length) };
}

export async function toTensor(p: Pixels) {
  const tf = (await loadFaceApiInNode()).tf;
  return tf.tensor3d(p.rgb, [p.height, p.width, 3], 'int32');
}

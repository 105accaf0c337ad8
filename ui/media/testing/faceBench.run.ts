// Figures for bench/face-matching: model load time from the embedded model
// folder (served on loopback the way the host serves its assets) and detection
// time per 1-megapixel photo, on the CPU backend through the service in Node,
// and on the CPU and WASM backends in headless Chromium. Prints; asserts nothing.
import { it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_FLAGS, CHROMIUM_PATH, serveDist } from '../../e2e/browser';
import { MODELS_DIR } from './realFaceRuntime';
import { FaceRecognitionService } from '../faceRecognitionService';
import { decodePhoto, FIXTURES_DIR, nodeFaceRuntime, requireGeneratedFiles, serveModels, toTensor } from './realFaceRuntime';

const ALL_SAMPLES = ['sample1.jpg', 'sample2.jpg', 'sample3.jpg', 'sample4.jpg', 'sample5.jpg', 'sample6.jpg'];
const SAMPLES = ALL_SAMPLES.slice(0, Number(process.env.FACE_BENCH_PHOTOS ?? 3));
const ROUNDS = Number(process.env.FACE_BENCH_ROUNDS ?? 1);

it('face matching benchmark', async () => {
  requireGeneratedFiles();
  const models = await serveModels();
  const lines: string[] = [];
  try {
    const stages: [string, number][] = [];
    const service = new FaceRecognitionService({ runtime: nodeFaceRuntime(), sources: [{ url: models.url, local: true }] });
    const t0 = performance.now();
    service.setProgressCallback((p) => stages.push([p.message, performance.now() - t0]));
    await service.loadModels();
    const total = performance.now() - t0;
    const lib = stages.find(([m]) => m === 'Face detection library loaded')?.[1] ?? 0;
    lines.push(`model load (library ${lib.toFixed(0)} ms + 5 models): ${total.toFixed(0)} ms total, models alone ${(total - lib).toFixed(0)} ms`);
    service.setProgressCallback(null);

    // 1224 x 816 = 0.999 megapixels, the samples' 3:2 shape.
    const photos = await Promise.all(SAMPLES.map(async (s) => ({ s, t: await toTensor(decodePhoto(join(FIXTURES_DIR, s), ['-resize', '1224x816!'])) })));
    for (const mode of ['standard', 'professional'] as const) {
      service.setDetectionMode(mode);
      await service.detectFaces(photos[0].t); // warm-up: kernels and buffers
      const times: number[] = [];
      const faces: number[] = [];
      for (let r = 0; r < ROUNDS; r++) {
        for (const p of photos) {
          const t = performance.now();
          const res = await service.detectFaces(p.t);
          times.push(performance.now() - t);
          if (r === 0) faces.push(res.faces.length);
        }
      }
      const sorted = [...times].sort((a, b) => a - b);
      const mean = times.reduce((a, b) => a + b, 0) / times.length;
      const perFace = times.reduce((a, b) => a + b, 0) / (faces.reduce((a, b) => a + b, 0) * ROUNDS);
      const detector = mode === 'standard' ? 'Tiny Face Detector 512' : 'SSD MobileNet v1';
      lines.push(
        `detection per 1 MP photo, ${mode} (${detector}) incl. landmarks, descriptors, age/gender: ` +
          `mean ${mean.toFixed(0)} ms, median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, ` +
          `max ${sorted[sorted.length - 1].toFixed(0)} ms over ${times.length} photos (${faces.join('/')} faces; ${perFace.toFixed(0)} ms per face)`,
      );
    }
  } finally {
    await models.close();
  }
  console.log(['', '== face matching benchmark, Node ' + process.version + ' (our service, CPU backend)', ...lines, ''].join('\n'));
  console.log(['== face matching benchmark, headless Chromium (face-api bundle)', ...(await browserFigures()), ''].join('\n'));
}, 600_000);

// The page loads the same bundle, models and WASM binaries the interface ships.
const PAGE = `<!doctype html><meta charset="utf-8"><body><script type="module">
import * as faceapi from './face-api.esm.js';
const tf = faceapi.tf;
window.bench = async (backend, photos) => {
  const out = [];
  if (backend === 'wasm') {
    tf.env().set('WASM_HAS_MULTITHREAD_SUPPORT', false);
    tf.setWasmPaths(location.origin + '/wasm/');
  }
  let t = performance.now();
  if (!(await tf.setBackend(backend))) return ['backend ' + backend + ' did not start'];
  await tf.ready();
  const init = performance.now() - t;
  t = performance.now();
  for (const n of ['tinyFaceDetector', 'faceLandmark68Net', 'faceRecognitionNet', 'ssdMobilenetv1', 'ageGenderNet']) await faceapi.nets[n].loadFromUri('/models');
  out.push(backend + ': backend start ' + init.toFixed(0) + ' ms, model load ' + (performance.now() - t).toFixed(0) + ' ms');
  const imgs = await Promise.all(photos.map((p) => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = p; })));
  for (const [mode, opt] of [['standard', new faceapi.TinyFaceDetectorOptions({ inputSize: 512, scoreThreshold: 0.3 })], ['professional', new faceapi.SsdMobilenetv1Options({ minConfidence: 0.5 })]]) {
    await faceapi.detectAllFaces(imgs[0], opt).withFaceLandmarks().withFaceDescriptors().withAgeAndGender();
    const times = []; const faces = [];
    for (const img of imgs) {
      t = performance.now();
      const r = await faceapi.detectAllFaces(img, opt).withFaceLandmarks().withFaceDescriptors().withAgeAndGender();
      times.push(performance.now() - t); faces.push(r.length);
    }
    const mean = times.reduce((a, b) => a + b, 0) / times.length;
    out.push(backend + ': detection per 1 MP photo, ' + mode + ': mean ' + mean.toFixed(0) + ' ms, max ' + Math.max(...times).toFixed(0) + ' ms over ' + times.length + ' photos (' + faces.join('/') + ' faces)');
  }
  return out;
};
</script>`;

async function browserFigures(): Promise<string[]> {
  const require = createRequire(import.meta.url);
  const site = mkdtempSync(join(tmpdir(), 'kestrium-face-bench-'));
  const out: string[] = [];
  try {
    symlinkSync(join(dirname(require.resolve('@vladmandic/face-api/package.json')), 'dist', 'face-api.esm.js'), join(site, 'face-api.esm.js'));
    symlinkSync(join(dirname(require.resolve('@tensorflow/tfjs-backend-wasm/package.json')), 'dist'), join(site, 'wasm'));
    symlinkSync(MODELS_DIR, join(site, 'models'));
    writeFileSync(join(site, 'index.html'), PAGE);
    const photos = SAMPLES.map((s) => {
      execFileSync('convert', [join(FIXTURES_DIR, s), '-resize', '1224x816!', join(site, s)]);
      return '/' + s;
    });
    const server = await serveDist(site);
    const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS });
    try {
      for (const backend of ['wasm', 'cpu']) {
        const page = await browser.newPage();
        await page.goto(server.url);
        await page.waitForFunction(() => 'bench' in window);
        out.push(...(await page.evaluate(([b, p]) => (window as unknown as { bench: (b: string, p: string[]) => Promise<string[]> }).bench(b, p), [backend, photos] as const)));
        await page.close();
      }
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    rmSync(site, { recursive: true, force: true });
  }
  return out;
}

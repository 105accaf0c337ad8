// Figures for bench/face-matching: model load time from the embedded model
// folder (served on loopback the way the host serves its assets) and detection
// time per 1-megapixel photo on the CPU backend. Prints; asserts nothing.
import { it } from 'vitest';
import { join } from 'node:path';
import { FaceRecognitionService } from '../faceRecognitionService';
import { decodePhoto, FIXTURES_DIR, nodeFaceRuntime, requireGeneratedFiles, serveModels, toTensor } from './realFaceRuntime';

const SAMPLES = ['sample1.jpg', 'sample2.jpg', 'sample3.jpg', 'sample4.jpg', 'sample5.jpg', 'sample6.jpg'];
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
  console.log(['', '== face matching benchmark (CPU backend, Node ' + process.version + ')', ...lines, ''].join('\n'));
}, 600_000);

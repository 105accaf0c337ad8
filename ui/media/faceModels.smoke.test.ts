// The published models through the real runtime: loaded by the service from
// a loopback copy of the embedded folder, run on a sample photo of the
// face-api package (copied into fixtures/ by scripts/gen-models).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { join } from 'node:path';
import { allowFetch } from '../base/testing/fetchGuard';
import { FaceRecognitionService } from './faceRecognitionService';
import { calculateSimilarity, largestFace, VIEW_MATCH_THRESHOLD } from './faceMatching';
import { decodePhoto, FIXTURES_DIR, nodeFaceRuntime, requireGeneratedFiles, serveModels, toTensor } from './testing/realFaceRuntime';

describe('published face models on the CPU backend', () => {
  let models: Awaited<ReturnType<typeof serveModels>>;
  let service: FaceRecognitionService;

  beforeAll(async () => {
    requireGeneratedFiles();
    models = await serveModels();
    allowFetch(models.url);
    service = new FaceRecognitionService({ runtime: nodeFaceRuntime(), sources: [{ url: models.url, local: true }] });
    await service.loadModels();
  }, 300_000);

  afterAll(async () => {
    await models?.close();
  });

  // A fixed number of passes of the models on the CPU, some 90 s on a loaded
  // machine: the time-outs only guard against a hang.
  it('detects one face in a crop of a sample photo with a 128-value descriptor that matches it in the whole photo', async () => {
    const photo = join(FIXTURES_DIR, 'sample1.jpg');
    const whole = await service.detectFaces(await toTensor(decodePhoto(photo, ['-resize', '960x'])));
    expect(whole.faces.length).toBeGreaterThanOrEqual(2);
    const target = largestFace(whole.faces)!;

    // Crop the largest face with a margin out of the full-size photo.
    const scale = 1920 / 960;
    const b = target.detection;
    const m = b.width * 0.6;
    const crop = `${Math.round((b.width + 2 * m) * scale)}x${Math.round((b.height + 2 * m) * scale)}+${Math.round(Math.max(0, b.x - m) * scale)}+${Math.round(Math.max(0, b.y - m) * scale)}`;
    const single = await service.detectFaces(await toTensor(decodePhoto(photo, ['-crop', crop, '+repage', '-resize', '400x'])));

    expect(single.faces).toHaveLength(1);
    const [f] = single.faces;
    expect(f.descriptor).toHaveLength(128);
    expect(Array.from(f.descriptor).every(Number.isFinite)).toBe(true);
    expect(f.landmarks).toHaveLength(68);
    expect(f.genderProbability).toBeGreaterThan(0);

    const own = calculateSimilarity(f.descriptor, target.descriptor);
    expect(own).toBeGreaterThanOrEqual(VIEW_MATCH_THRESHOLD);
    for (const other of whole.faces.filter((x) => x !== target)) {
      expect(calculateSimilarity(f.descriptor, other.descriptor)).toBeLessThan(own);
    }
  }, 600_000);
});

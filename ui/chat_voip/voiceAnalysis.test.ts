import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { analyzeAudioFile, measureSamples, prefixBytes, type AudioPlatform } from './voiceAnalysis';

const dir = mkdtempSync(join(tmpdir(), 'kestrium-voice-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function sox(name: string, args: string[]): Blob {
  const path = join(dir, name);
  execFileSync('sox', [...args.slice(0, -1), path, ...args.slice(-1)[0].split(' ')].filter(Boolean));
  return new Blob([readFileSync(path)]);
}

const noDecoder: AudioPlatform = {
  decode: async () => {
    throw new Error('Unable to decode audio data');
  },
  probeDuration: async () => null,
};

describe('voice measures', () => {
  it('a sine of amplitude 0.5 followed by silence, read straight from a WAV', async () => {
    // 2 s of 440 Hz at 0.5, then 2 s of silence; stereo at 16 kHz, 16 bit.
    const wav = sox('tone.wav', ['-n', '-r', '16000', '-c', '2', '-b', '16', '', 'synth 2 sine 440 vol 0.5 pad 0 2']);
    const r = await analyzeAudioFile(wav, noDecoder);
    expect(r.channels).toBe(2);
    expect(r.sampleRate).toBe(16000);
    expect(r.durationSec).toBeCloseTo(4, 2);
    // RMS over the 4 s: 0.5 / sqrt(2) over half the time.
    expect(r.rms).toBeCloseTo(0.5 / Math.SQRT2 / Math.SQRT2, 2);
    expect(r.peak).toBeGreaterThan(0.49);
    expect(r.peak).toBeLessThan(0.51);
    expect(r.silencePercent).toBeGreaterThan(49);
    expect(r.silencePercent).toBeLessThan(51);
  });

  it('measures only the first 120 s of a longer recording and reports its whole length', async () => {
    // 100 s of silence, then 80 s of noise: the noise after 120 s is not measured.
    const wav = sox('long.wav', ['-n', '-r', '8000', '-c', '1', '-b', '16', '', 'synth 80 whitenoise vol 0.5 pad 100 0']);
    const r = await analyzeAudioFile(wav, noDecoder);
    expect(r.durationSec).toBeCloseTo(180, 1);
    expect(r.analyzedSeconds).toBe(120);
    expect(r.silencePercent).toBeCloseTo((100 / 120) * 100, 0);
  });

  it('digital silence is 0 / 0 / 100 %', () => {
    const m = measureSamples(new Float32Array(48_000), 48_000);
    expect(m).toEqual({ rms: 0, peak: 0, silencePercent: 100, measured: 48_000 });
  });

  it('shows the decoder\'s own message for a file that does not decode', async () => {
    await expect(analyzeAudioFile(new Blob(['not audio at all']), noDecoder)).rejects.toThrow('Unable to decode audio data');
  });

  it('decodes a prefix that covers 120 s of a long compressed file', () => {
    expect(prefixBytes(60_000_000, 3600)).toBeLessThan(3_000_000);
    expect(prefixBytes(1_000_000, 100)).toBe(1_000_000);
    expect(prefixBytes(1_000_000, null)).toBe(1_000_000);
  });
});

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { analyzeAudioFile, measureSamples, prefixBytes, type AudioPlatform, type DecodedAudio } from './voiceAnalysis';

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

// A decoder like the web view's: without a rate it resamples to 48 kHz.
function resamplingDecoder(asked: (number | undefined)[]): AudioPlatform {
  return {
    decode: async (_bytes, rate) => {
      asked.push(rate);
      const sampleRate = rate ?? 48_000;
      const samples = new Float32Array(sampleRate / 2).fill(0.25);
      return { sampleRate, numberOfChannels: 1, duration: 0.5, getChannelData: () => samples } satisfies DecodedAudio;
    },
    probeDuration: async () => 0.5,
  };
}

const box = (type: string, ...body: Uint8Array[]) => {
  const size = 8 + body.reduce((n, b) => n + b.length, 0);
  const out = new Uint8Array(size);
  new DataView(out.buffer).setUint32(0, size);
  out.set([...type].map((c) => c.charCodeAt(0)), 4);
  let at = 8;
  for (const b of body) {
    out.set(b, at);
    at += b.length;
  }
  return out;
};
/** An M4A whose index follows the audio data, with one AAC sample entry at `rate`. */
function m4a(rate: number): Blob {
  const entry = new Uint8Array(28);
  new DataView(entry.buffer).setUint16(6, 1); // data reference index
  new DataView(entry.buffer).setUint16(16, 2); // channels
  new DataView(entry.buffer).setUint32(24, rate * 65536);
  const stsd = box('stsd', new Uint8Array([0, 0, 0, 0, 0, 0, 0, 1]), box('mp4a', entry));
  const moov = box('moov', box('mvhd', new Uint8Array(100)), box('trak', box('tkhd', new Uint8Array(84)), box('mdia', box('minf', box('stbl', stsd)))));
  return new Blob([box('ftyp', new Uint8Array([...[...'M4A '].map((c) => c.charCodeAt(0)), 0, 0, 0, 0])), box('mdat', new Uint8Array(200_000).fill(0x21)), moov]);
}
/** ADTS frames of AAC at `rate` (sampling-frequency index of the table). */
function adts(index: number): Blob {
  const frame = new Uint8Array(64);
  frame.set([0xff, 0xf1, (1 << 6) | (index << 2), 0x80, (64 >> 3) & 0xff, ((64 & 7) << 5) | 0x1f, 0xfc]);
  return new Blob([frame, frame, frame]);
}

describe('sample rate of compressed recordings', () => {
  it.each([
    ['MP3, MPEG-1', () => sox('a.mp3', ['-n', '-r', '44100', '-c', '1', 'synth 0.5 sine 440']), 44100],
    ['MP3, MPEG-2', () => sox('b.mp3', ['-n', '-r', '22050', '-c', '1', 'synth 0.5 sine 440']), 22050],
    ['MP3, MPEG-2.5', () => sox('c.mp3', ['-n', '-r', '8000', '-c', '1', 'synth 0.5 sine 440']), 8000],
    ['Ogg Vorbis', () => sox('d.ogg', ['-n', '-r', '16000', '-c', '1', 'synth 0.5 sine 440']), 16000],
    ['FLAC', () => sox('e.flac', ['-n', '-r', '11025', '-c', '1', 'synth 0.5 sine 440']), 11025],
    ['AAC in ADTS', () => adts(8), 16000],
    ['M4A with its index last', () => m4a(32000), 32000],
  ])('%s reports its own rate and is decoded at it', async (_name, make, rate) => {
    const asked: (number | undefined)[] = [];
    const result = await analyzeAudioFile(make(), resamplingDecoder(asked));
    expect(result.sampleRate).toBe(rate);
    expect(asked).toEqual([rate]);
  });

  it('falls back to the decoder\'s rate when the headers say nothing', async () => {
    const asked: (number | undefined)[] = [];
    expect((await analyzeAudioFile(new Blob([new Uint8Array(100)]), resamplingDecoder(asked))).sampleRate).toBe(48_000);
    expect(asked).toEqual([undefined]);
  });
});

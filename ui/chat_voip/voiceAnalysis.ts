// Loudness and silence of a recording, measured on channel 0 over at most the
// first 120 s. Only what is measured is decoded: WAV is read straight from the
// file in slices; other formats decode a prefix of the file that covers the
// first 120 s, so an hour of audio never sits in memory.
import { encodedSampleRate } from './encodedSampleRate';

export const VOICE_ANALYSIS_MAX_SECONDS = 120;
const SILENCE_RMS = 0.02;

export interface VoiceAnalysisResult {
  durationSec: number;
  sampleRate: number;
  channels: number;
  rms: number;
  peak: number;
  silencePercent: number;
  analyzedSeconds: number;
}

/** Accumulates samples of channel 0 in order: RMS, peak and 50 ms silence windows. */
export class VoiceMeter {
  private sumSq = 0;
  private n = 0;
  private peakAbs = 0;
  private windowSum = 0;
  private windowLen = 0;
  private windows = 0;
  private silent = 0;
  readonly windowSize: number;

  constructor(readonly sampleRate: number, readonly limit: number) {
    this.windowSize = Math.max(1, Math.floor(sampleRate * 0.05));
  }

  get done(): boolean {
    return this.n >= this.limit;
  }

  add(samples: ArrayLike<number>, from = 0, to = samples.length): void {
    for (let i = from; i < to && this.n < this.limit; i++) {
      const x = samples[i];
      const sq = x * x;
      this.sumSq += sq;
      this.n++;
      const a = x < 0 ? -x : x;
      if (a > this.peakAbs) this.peakAbs = a;
      this.windowSum += sq;
      if (++this.windowLen === this.windowSize) this.closeWindow();
    }
  }

  private closeWindow(): void {
    if (this.windowLen === 0) return;
    this.windows++;
    if (Math.sqrt(this.windowSum / this.windowLen) < SILENCE_RMS) this.silent++;
    this.windowSum = 0;
    this.windowLen = 0;
  }

  finish(): { rms: number; peak: number; silencePercent: number; measured: number } {
    this.closeWindow();
    return {
      rms: Math.sqrt(this.sumSq / Math.max(1, this.n)),
      peak: this.peakAbs,
      silencePercent: this.windows ? (this.silent / this.windows) * 100 : 0,
      measured: this.n,
    };
  }
}

export function measureSamples(samples: ArrayLike<number>, sampleRate: number) {
  const meter = new VoiceMeter(sampleRate, Math.min(samples.length, Math.floor(sampleRate * VOICE_ANALYSIS_MAX_SECONDS)));
  meter.add(samples);
  return meter.finish();
}

// ---------- WAV ----------

export interface WavInfo {
  format: number;
  channels: number;
  sampleRate: number;
  bitsPerSample: number;
  blockAlign: number;
  dataOffset: number;
  dataLength: number;
}

const ascii = (v: DataView, at: number) => String.fromCharCode(v.getUint8(at), v.getUint8(at + 1), v.getUint8(at + 2), v.getUint8(at + 3));

/** The fmt and data chunks of a RIFF/WAVE header, or null when this is not one we read. */
export function parseWavHeader(bytes: ArrayBuffer, fileSize: number): WavInfo | null {
  const v = new DataView(bytes);
  if (v.byteLength < 12 || ascii(v, 0) !== 'RIFF' || ascii(v, 8) !== 'WAVE') return null;
  let at = 12;
  let fmt: Omit<WavInfo, 'dataOffset' | 'dataLength'> | null = null;
  while (at + 8 <= v.byteLength) {
    const id = ascii(v, at);
    const size = v.getUint32(at + 4, true);
    if (id === 'fmt ' && at + 24 <= v.byteLength) {
      let format = v.getUint16(at + 8, true);
      if (format === 0xfffe && size >= 40 && at + 8 + 26 <= v.byteLength) format = v.getUint16(at + 8 + 24, true);
      fmt = { format, channels: v.getUint16(at + 10, true), sampleRate: v.getUint32(at + 12, true), blockAlign: v.getUint16(at + 20, true), bitsPerSample: v.getUint16(at + 22, true) };
    } else if (id === 'data') {
      if (!fmt) return null;
      const dataOffset = at + 8;
      // Streamed recorders leave the size at 0 or 0xFFFFFFFF: the rest of the file is data.
      const dataLength = size === 0 || size === 0xffffffff ? fileSize - dataOffset : Math.min(size, fileSize - dataOffset);
      return { ...fmt, dataOffset, dataLength };
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

function readSample(v: DataView, at: number, info: WavInfo): number {
  switch (info.bitsPerSample) {
    case 8:
      return (v.getUint8(at) - 128) / 128;
    case 16:
      return v.getInt16(at, true) / 32768;
    case 24: {
      const x = v.getUint8(at) | (v.getUint8(at + 1) << 8) | (v.getInt8(at + 2) << 16);
      return x / 8388608;
    }
    case 32:
      return info.format === 3 ? v.getFloat32(at, true) : v.getInt32(at, true) / 2147483648;
    case 64:
      return v.getFloat64(at, true);
    default:
      return 0;
  }
}

const WAV_SLICE = 1 << 20;

/** Measures a PCM or float WAV straight from the file, one slice at a time. */
export async function analyzeWav(file: Blob, info: WavInfo): Promise<VoiceAnalysisResult> {
  const supported = (info.format === 1 && [8, 16, 24, 32].includes(info.bitsPerSample)) || (info.format === 3 && [32, 64].includes(info.bitsPerSample));
  if (!supported || info.channels < 1 || info.sampleRate < 1 || info.blockAlign < 1) throw new Error('Unsupported WAV encoding');
  const frames = Math.floor(info.dataLength / info.blockAlign);
  const durationSec = frames / info.sampleRate;
  const limit = Math.min(frames, Math.floor(info.sampleRate * VOICE_ANALYSIS_MAX_SECONDS));
  const meter = new VoiceMeter(info.sampleRate, limit);
  const framesPerSlice = Math.max(1, Math.floor(WAV_SLICE / info.blockAlign));
  const one = new Float32Array(framesPerSlice);
  for (let f = 0; f < limit; f += framesPerSlice) {
    const count = Math.min(framesPerSlice, limit - f);
    const start = info.dataOffset + f * info.blockAlign;
    const view = new DataView(await file.slice(start, start + count * info.blockAlign).arrayBuffer());
    const got = Math.floor(view.byteLength / info.blockAlign);
    for (let i = 0; i < got; i++) one[i] = readSample(view, i * info.blockAlign, info);
    meter.add(one, 0, got);
    if (got < count) break;
  }
  const m = meter.finish();
  return { durationSec, sampleRate: info.sampleRate, channels: info.channels, rms: m.rms, peak: m.peak, silencePercent: m.silencePercent, analyzedSeconds: Math.min(durationSec, VOICE_ANALYSIS_MAX_SECONDS) };
}

// ---------- other formats ----------

export interface DecodedAudio {
  sampleRate: number;
  numberOfChannels: number;
  duration: number;
  getChannelData(channel: number): Float32Array;
}

export interface AudioPlatform {
  /** Decodes encoded bytes (the platform's decoder), at `sampleRate` when it can. */
  decode(bytes: ArrayBuffer, sampleRate?: number): Promise<DecodedAudio>;
  /** The whole file's duration from its metadata, without decoding; null when unknown. */
  probeDuration(file: Blob): Promise<number | null>;
}

/** Bytes of the file that cover the first 120 s (with room for headers and rate changes). */
export function prefixBytes(size: number, durationSec: number | null): number {
  if (!durationSec || !Number.isFinite(durationSec) || durationSec <= VOICE_ANALYSIS_MAX_SECONDS * 1.2) return size;
  return Math.min(size, Math.ceil((size * (VOICE_ANALYSIS_MAX_SECONDS * 1.15)) / durationSec) + 512 * 1024);
}

/** Files larger than this are never decoded whole. */
const MAX_WHOLE_DECODE = 256 * 1024 * 1024;

export async function analyzeAudioFile(file: Blob, platform: AudioPlatform): Promise<VoiceAnalysisResult> {
  const head = await file.slice(0, 64 * 1024).arrayBuffer();
  const wav = parseWavHeader(head, file.size);
  if (wav) return analyzeWav(file, wav);
  const probed = await platform.probeDuration(file).catch(() => null);
  // Decoding at the file's own rate measures the samples as recorded, not resampled.
  const ownRate = await encodedSampleRate(file).catch(() => null);
  const rate = ownRate ?? undefined;
  const want = prefixBytes(file.size, probed);
  let audio: DecodedAudio;
  let whole = want >= file.size;
  try {
    audio = await platform.decode(await file.slice(0, want).arrayBuffer(), rate);
  } catch (e) {
    // Some containers (an MP4 with its index at the end) decode only whole.
    if (whole || file.size > MAX_WHOLE_DECODE) throw e;
    audio = await platform.decode(await file.arrayBuffer(), rate);
    whole = true;
  }
  const samples = audio.getChannelData(0);
  const m = measureSamples(samples, audio.sampleRate);
  const durationSec = probed && Number.isFinite(probed) ? probed : audio.duration;
  return {
    durationSec,
    sampleRate: ownRate ?? audio.sampleRate,
    channels: audio.numberOfChannels,
    rms: m.rms,
    peak: m.peak,
    silencePercent: m.silencePercent,
    analyzedSeconds: Math.min(durationSec, VOICE_ANALYSIS_MAX_SECONDS),
  };
}

/** The web view's decoder and media element. */
export function browserAudioPlatform(): AudioPlatform {
  return {
    async decode(bytes, sampleRate) {
      const Ctx = window.OfflineAudioContext ?? (window as unknown as { webkitOfflineAudioContext?: typeof OfflineAudioContext }).webkitOfflineAudioContext;
      if (!Ctx) throw new Error('Audio decoding is not available in this window');
      let ctx: OfflineAudioContext;
      try {
        ctx = new Ctx(1, 1, sampleRate ?? 48_000);
      } catch {
        // A rate the engine does not offer (some stop at 8 kHz): decode resampled.
        ctx = new Ctx(1, 1, 48_000);
      }
      return await new Promise<AudioBuffer>((resolve, reject) => {
        const p = ctx.decodeAudioData(bytes, resolve, (e) => reject(e ?? new Error('Unable to decode audio data')));
        if (p && typeof p.catch === 'function') p.catch(reject);
      });
    },
    probeDuration(file) {
      return new Promise((resolve) => {
        const audio = document.createElement('audio');
        const url = URL.createObjectURL(file);
        const done = (d: number | null) => {
          URL.revokeObjectURL(url);
          audio.removeAttribute('src');
          resolve(d);
        };
        const timer = setTimeout(() => done(null), 10_000);
        audio.preload = 'metadata';
        audio.onloadedmetadata = () => {
          clearTimeout(timer);
          done(Number.isFinite(audio.duration) ? audio.duration : null);
        };
        audio.onerror = () => {
          clearTimeout(timer);
          done(null);
        };
        audio.src = url;
      });
    },
  };
}

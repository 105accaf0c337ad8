// The sample rate a compressed recording was made at, read from its own
// headers: the platform decoder resamples to its context's rate, so what it
// hands back says nothing about the file. Null when the headers do not say.

const MPEG_RATES: Record<number, number[]> = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
const ADTS_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350];
// Layer III bit rates in kbit/s by bit-rate index: MPEG-1, then MPEG-2 and 2.5.
const L3_KBPS_V1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const L3_KBPS_V2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];

const ascii = (b: Uint8Array, at: number, n: number) => String.fromCharCode(...b.subarray(at, at + n));
const u32be = (b: Uint8Array, at: number) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const u32le = (b: Uint8Array, at: number) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

/** An MPEG audio frame header at `at`: its rate and (Layer III) its length in bytes. */
function mpegFrame(b: Uint8Array, at: number): { rate: number; length: number | null } | null {
  if (at + 4 > b.length || b[at] !== 0xff || (b[at + 1] & 0xe0) !== 0xe0) return null;
  const version = (b[at + 1] >> 3) & 3;
  const layer = (b[at + 1] >> 1) & 3;
  const bitrate = b[at + 2] >> 4;
  const rateIndex = (b[at + 2] >> 2) & 3;
  if (version === 1 || layer === 0 || bitrate === 0 || bitrate === 15 || rateIndex === 3) return null;
  const rate = MPEG_RATES[version][rateIndex];
  if (layer !== 1) return { rate, length: null };
  const kbps = (version === 3 ? L3_KBPS_V1 : L3_KBPS_V2)[bitrate];
  const padding = (b[at + 2] >> 1) & 1;
  return { rate, length: Math.floor(((version === 3 ? 144 : 72) * kbps * 1000) / rate) + padding };
}

/** The first MPEG audio frame whose successor (when within reach) agrees, so a stray 0xFF byte is not taken for one. */
function mpegRate(b: Uint8Array, from: number): number | null {
  for (let at = from; at + 4 <= b.length; at++) {
    const f = mpegFrame(b, at);
    if (!f) continue;
    if (f.length === null || at + f.length + 4 > b.length) return f.rate;
    const next = mpegFrame(b, at + f.length);
    if (next && next.rate === f.rate) return f.rate;
  }
  return null;
}

function adtsRate(b: Uint8Array, at: number): number | null {
  if (at + 7 > b.length || b[at] !== 0xff || (b[at + 1] & 0xf6) !== 0xf0) return null;
  return ADTS_RATES[(b[at + 2] >> 2) & 0xf] ?? null;
}

/** STREAMINFO of a native FLAC stream starting at `at` ("fLaC"). */
const flacRate = (b: Uint8Array, at: number) => (at + 21 <= b.length ? ((b[at + 18] << 12) | (b[at + 19] << 4) | (b[at + 20] >> 4)) || null : null);

function oggRate(b: Uint8Array): number | null {
  if (b.length < 28) return null;
  const packet = 27 + b[26];
  if (ascii(b, packet, 7) === '\x01vorbis' && packet + 16 <= b.length) return u32le(b, packet + 12) || null;
  // Opus always codes at 48 kHz whatever rate the recorder fed it.
  if (ascii(b, packet, 8) === 'OpusHead') return 48000;
  if (ascii(b, packet, 5) === '\x7fFLAC') return flacRate(b, packet + 9);
  return null;
}

/** Size of an ID3v2 tag at the start, or 0. */
const id3Size = (b: Uint8Array) =>
  b.length >= 10 && ascii(b, 0, 3) === 'ID3' ? 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]) + (b[5] & 0x10 ? 10 : 0) : 0;

async function bytesAt(file: Blob, at: number, n: number): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(at, at + n).arrayBuffer());
}

const MP4_PATH = ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stsd'];

/** The rate of the first track's audio sample entry of an MP4/M4A, walking box headers (the index may sit after the data). */
async function mp4Rate(file: Blob): Promise<number | null> {
  let at = 0;
  let end = file.size;
  for (let depth = 0; depth < MP4_PATH.length;) {
    if (at + 8 > end) return null;
    const h = await bytesAt(file, at, 16);
    let size = u32be(h, 0);
    let header = 8;
    if (size === 1) {
      size = u32be(h, 8) * 2 ** 32 + u32be(h, 12);
      header = 16;
    } else if (size === 0) size = end - at;
    if (size < header) return null;
    const type = ascii(h, 4, 4);
    if (type === MP4_PATH[depth]) {
      end = at + size;
      at += header;
      depth++;
      if (depth === MP4_PATH.length) break;
      continue;
    }
    at += size;
  }
  // stsd: version/flags and entry count, then sample entries.
  const stsd = await bytesAt(file, at, Math.min(4096, end - at));
  for (let p = 8; p + 36 <= stsd.length;) {
    const size = u32be(stsd, p);
    const type = ascii(stsd, p + 4, 4);
    if (['mp4a', 'alac', 'ac-3', 'ec-3', 'Opus', 'fLaC', 'samr', 'sawb'].includes(type)) return (u32be(stsd, p + 32) >>> 16) || null;
    if (size < 8) return null;
    p += size;
  }
  return null;
}

/** The recording's own sample rate from its headers, or null. */
export async function encodedSampleRate(file: Blob): Promise<number | null> {
  const head = await bytesAt(file, 0, 64 * 1024);
  if (head.length < 12) return null;
  if (ascii(head, 4, 4) === 'ftyp') return mp4Rate(file);
  if (ascii(head, 0, 4) === 'OggS') return oggRate(head);
  if (ascii(head, 0, 4) === 'fLaC') return flacRate(head, 0);
  const skip = id3Size(head);
  const b = skip > 0 && skip + 4 > head.length ? await bytesAt(file, skip, 64 * 1024) : head;
  const from = b === head ? skip : 0;
  if (ascii(b, from, 4) === 'fLaC') return flacRate(b, from);
  return adtsRate(b, from) ?? mpegRate(b, from);
}

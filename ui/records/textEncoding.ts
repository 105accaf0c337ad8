// How the bytes of a text file (a .csv, a chat export) become text. Windows
// users send files in the system code page (Windows-1252 here) or, from the
// office suite's "Unicode text", in UTF-16; read as Latin-1 the euro sign,
// dashes and curly quotes would turn into control characters.

export type TextEncodingName = 'utf-8' | 'utf-16le' | 'utf-16be' | 'windows-1252';

const SNIFF_BYTES = 4096;

/**
 * UTF-16 without a byte-order mark, told by the pattern of NUL bytes over
 * the whole opening: in UTF-16LE text the high bytes of its ASCII letters,
 * digits and separators are NULs at odd places, while NULs at even places
 * are few (the low bytes of some other characters: an emoji's second half,
 * U+0100, U+0A00 ...); UTF-16BE the other way round. One NUL in the other
 * place must not decide, nor must a sample with few NULs at all: the byte
 * order is the one with more NULs in the high bytes, and the opening decoded
 * in it must then be text (no NUL characters, no controls other than tab,
 * line feed and carriage return, no broken surrogate pairs).
 */
function utf16WithoutMark(bytes: Uint8Array): 'utf-16le' | 'utf-16be' | null {
  const n = Math.min(bytes.length, SNIFF_BYTES) & ~1;
  if (n < 4) return null;
  let evenZero = 0;
  let oddZero = 0;
  for (let i = 0; i < n; i += 2) {
    if (bytes[i] === 0) evenZero++;
    if (bytes[i + 1] === 0) oddZero++;
  }
  const pairs = n / 2;
  const more = Math.max(evenZero, oddZero);
  const fewer = Math.min(evenZero, oddZero);
  // A tenth of the characters at least in ASCII, and fewer NULs in the other place; the decoding decides the rest.
  if (more < pairs * 0.1 || fewer >= more) return null;
  const encoding = oddZero > evenZero ? 'utf-16le' : 'utf-16be';
  return readsAsText(bytes.subarray(0, n), encoding) ? encoding : null;
}

function readsAsText(sample: Uint8Array, encoding: 'utf-16le' | 'utf-16be'): boolean {
  const le = encoding === 'utf-16le';
  const units = sample.length / 2;
  for (let k = 0; k < units; k++) {
    const u = le ? sample[2 * k] | (sample[2 * k + 1] << 8) : (sample[2 * k] << 8) | sample[2 * k + 1];
    if (u < 0x20 && u !== 0x09 && u !== 0x0a && u !== 0x0d) return false;
    if (u >= 0xd800 && u <= 0xdbff) {
      // A high surrogate needs its low half, unless the sample ends between the two.
      if (k + 1 >= units) break;
      const v = le ? sample[2 * k + 2] | (sample[2 * k + 3] << 8) : (sample[2 * k + 2] << 8) | sample[2 * k + 3];
      if (v < 0xdc00 || v > 0xdfff) return false;
      k++;
    } else if (u >= 0xdc00 && u <= 0xdfff) {
      return false;
    }
  }
  return true;
}

function isValidUtf8(bytes: Uint8Array): boolean {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const piece = 4 << 20;
  try {
    for (let at = 0; at < bytes.length; at += piece) decoder.decode(bytes.subarray(at, Math.min(bytes.length, at + piece)), { stream: true });
    decoder.decode();
    return true;
  } catch {
    return false;
  }
}

/**
 * The encoding of a text file: a byte-order mark first, then UTF-16 by its
 * NUL pattern, then UTF-8 when every byte sequence is valid UTF-8, else
 * Windows-1252. Null for binary data (NUL bytes outside UTF-16).
 */
export function sniffTextEncoding(bytes: Uint8Array): TextEncodingName | null {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  const utf16 = utf16WithoutMark(bytes);
  if (utf16) return utf16;
  if (bytes.subarray(0, SNIFF_BYTES).includes(0)) return null;
  return isValidUtf8(bytes) ? 'utf-8' : 'windows-1252';
}

// Windows-1252 at 0x80-0x9F (the rest is Latin-1); undefined places keep their control character.
const CP1252_HIGH = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

function decodeAs(encoding: TextEncodingName, bytes: Uint8Array): string {
  // TextDecoder drops the byte-order mark of the encoding it decodes.
  const text = new TextDecoder(encoding).decode(bytes);
  if (encoding !== 'windows-1252') return text;
  // Some engines (Node before 22) decode this label as Latin-1; what a correct
  // decoder gives is left as it is.
  return text.replace(/[\u0080-\u009f]/g, (c) => CP1252_HIGH[c.charCodeAt(0) - 0x80]);
}

/** The bytes as text in their sniffed encoding, without a byte-order mark; null for binary data. */
export function decodeTextFile(bytes: Uint8Array): string | null {
  const encoding = sniffTextEncoding(bytes);
  return encoding === null ? null : decodeAs(encoding, bytes);
}

/**
 * The bytes as UTF-8 without a byte-order mark: unchanged (a view) when they
 * already are; null for binary data.
 */
export function textBytesAsUtf8(bytes: Uint8Array): Uint8Array | null {
  const encoding = sniffTextEncoding(bytes);
  if (encoding === null) return null;
  if (encoding === 'utf-8') return bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? bytes.subarray(3) : bytes;
  return new TextEncoder().encode(decodeAs(encoding, bytes));
}

// The sheet names of a dropped workbook come from the archive's directory and
// its workbook part alone: on generated archives (part order, stored or
// packed parts, 64-bit forms, streaming writers' descriptors, a comment after
// the directory, a file cut short) the names are those of the whole file's
// reading, and a plain archive is never read whole for them.
import { describe, expect, it } from 'vitest';
import { listSheetNames, sheetNamesOf } from './laterSheets';
import { zipParts, type Part } from './testing/xlsxParts';

function mulberry32(seed: number) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const NAME_BITS = ['Jan', 'Feb', 'Tower & cells', '"quoted"', 'দিন', '<x>', 'A&#x26;B', 'Sheet1'];
const escape = (s: string) => s.replace(/&(?!#x26;)/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** A file that counts the bytes taken from it. */
function counted(bytes: ArrayBuffer) {
  const blob = new Blob([bytes]);
  const seen = { bytes: 0 };
  const file = {
    size: blob.size,
    slice(from?: number, to?: number) {
      const part = blob.slice(from, to);
      seen.bytes += part.size;
      return part;
    },
    arrayBuffer() {
      seen.bytes += blob.size;
      return blob.arrayBuffer();
    },
  } as unknown as Blob;
  return { file, seen };
}

interface Form {
  stored: boolean;
  zip64Part: boolean;
  zip64End: boolean;
  descriptor: boolean;
  comment: boolean;
  cut: boolean;
}

function archive(seed: number) {
  const rand = mulberry32(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(rand() * xs.length)];
  const names = Array.from({ length: 1 + Math.floor(rand() * 4) }, (_, i) => `${pick(NAME_BITS)} ${i}`);
  const form: Form = {
    stored: rand() < 0.3,
    zip64Part: rand() < 0.15,
    zip64End: rand() < 0.15,
    descriptor: rand() < 0.2,
    comment: rand() < 0.2,
    cut: rand() < 0.1,
  };
  const workbook: Part = {
    name: 'xl/workbook.xml',
    data: `<?xml version="1.0"?><workbook><sheets>${names.map((n, i) => `<sheet name="${escape(n)}" sheetId="${i + 1}"/>`).join('')}</sheets></workbook>`,
    stored: form.stored,
    zip64: form.zip64Part,
    descriptor: form.descriptor,
  };
  // A sheet of noise large enough that reading it would show.
  const noise = new Uint8Array(200_000 + Math.floor(rand() * 200_000)).map(() => Math.floor(rand() * 256));
  const others: Part[] = [
    { name: '[Content_Types].xml', data: '<Types/>' },
    { name: 'xl/worksheets/sheet1.xml', data: noise, stored: true },
    { name: 'xl/sharedStrings.xml', data: '<sst/>'.repeat(1 + Math.floor(rand() * 50)) },
  ];
  others.splice(Math.floor(rand() * (others.length + 1)), 0, workbook);
  let bytes = new Uint8Array(zipParts(others, { zip64End: form.zip64End }));
  if (form.comment) {
    // The end record's comment: its length in the record's last two bytes, the text after it.
    const text = new TextEncoder().encode('written by a test '.repeat(1 + Math.floor(rand() * 100)));
    const out = new Uint8Array(bytes.length + text.length);
    out.set(bytes);
    out.set(text, bytes.length);
    new DataView(out.buffer).setUint16(bytes.length - 2, text.length, true);
    bytes = out;
  }
  if (form.cut) bytes = bytes.slice(0, bytes.length - 1 - Math.floor(rand() * 40));
  return { bytes: bytes.buffer as ArrayBuffer, names, form };
}

describe('sheet names of a dropped workbook', () => {
  it.each(Array.from({ length: 40 }, (_, i) => 9001 + i))('archive %i: the whole reading\'s names, a plain archive never read whole', async (seed) => {
    const { bytes, names, form } = archive(seed);
    const whole = listSheetNames(new Uint8Array(bytes));
    const { file, seen } = counted(bytes);
    expect(await sheetNamesOf(file)).toEqual(whole);
    if (!form.cut) expect(whole).toEqual(names.map((n) => n.replace(/&#x26;/g, '&')));
    if (!form.cut && !form.zip64End && !form.zip64Part) expect(seen.bytes).toBeLessThan(bytes.byteLength / 2);
  });

  it('gives no names for a text file and reads a legacy workbook whole', async () => {
    expect(await sheetNamesOf(new Blob(['a,b\n1,2\n']))).toEqual([]);
    const legacy = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0, 0, 0, 0]);
    const { file, seen } = counted(legacy.buffer);
    expect(await sheetNamesOf(file)).toEqual(listSheetNames(legacy));
    expect(seen.bytes).toBeGreaterThanOrEqual(legacy.length);
  });
});

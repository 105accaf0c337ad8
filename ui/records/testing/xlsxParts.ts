// .xlsx archives written part by part for the reader tests: the XML forms
// that office programs write and SheetJS does not (rich text, phonetic runs,
// escapes, custom date formats, cells without references), and hostile ones.
import { constants, crc32, deflateRawSync } from 'node:zlib';

export interface Part {
  name: string;
  data: string | Uint8Array;
  /** Written without compression. */
  stored?: boolean;
  /** A false unpacked size in the archive's directory. */
  declaredSize?: number;
  /** Already deflated (with `declaredSize` its unpacked size and `crc` its checksum, else 0). */
  packed?: Uint8Array;
  /** Sizes written in a zip64 extra field, as zip writers do from 2 GiB on. */
  zip64?: boolean;
  /** A false CRC-32 in the local header and the directory. */
  crc?: number;
  /** Flag bit 3: the local header's checksum and sizes left 0 and a data descriptor after the data, as streaming writers do. */
  descriptor?: boolean;
  /** Bytes after the compressed data, counted in its compressed size (some writers pad). */
  trailing?: Uint8Array;
  /** Only the first `cut` bytes of the compressed data written, and listed as its compressed size (a copy cut short inside the member). */
  cut?: number;
}

export interface ZipOptions {
  /** The end record's counts and offsets left 0xFFFF/0xFFFFFFFF and given in a zip64 end record, as writers forced to zip64 do. */
  zip64End?: boolean;
}

/**
 * A member whose text is head + unit * count + tail, deflated without ever
 * holding the text: each piece is its own run ended by a full flush, so the
 * run of one block of units is repeated as it is. Gigabytes pack into a few
 * MB; the checksum is put together from the pieces' (crc32Combine).
 */
export function repeatedPart(name: string, head: string, unit: string, count: number, tail: string, zip64 = false): Part {
  const perBlock = Math.max(1, Math.floor((1 << 20) / unit.length));
  const run = (text: string, last: boolean) =>
    new Uint8Array(deflateRawSync(text, { level: 1, finishFlush: last ? constants.Z_FINISH : constants.Z_FULL_FLUSH }));
  const blockText = unit.repeat(perBlock);
  const block = run(blockText, false);
  const blocks = Math.floor(count / perBlock);
  const first = run(head, false);
  const lastText = unit.repeat(count - blocks * perBlock) + tail;
  const last = run(lastText, true);
  const packed = new Uint8Array(first.length + block.length * blocks + last.length);
  packed.set(first, 0);
  for (let i = 0; i < blocks; i++) packed.set(block, first.length + i * block.length);
  packed.set(last, first.length + blocks * block.length);
  // The blocks' checksum by doubling: the run of 2k blocks from the run of k.
  let blocksCrc = 0;
  let blocksLength = 0;
  let power = crc32(blockText) >>> 0;
  let powerLength = blockText.length;
  for (let n = blocks; n > 0; n = Math.floor(n / 2)) {
    if (n % 2 === 1) {
      blocksCrc = blocksLength === 0 ? power : crc32Combine(blocksCrc, power, powerLength);
      blocksLength += powerLength;
    }
    power = crc32Combine(power, power, powerLength);
    powerLength *= 2;
  }
  let crc = crc32(head) >>> 0;
  if (blocksLength > 0) crc = crc32Combine(crc, blocksCrc, blocksLength);
  crc = crc32Combine(crc, crc32(lastText) >>> 0, lastText.length);
  return { name, data: '', packed, declaredSize: head.length + unit.length * count + tail.length, zip64, crc };
}

/** The CRC-32 of A followed by B from the two and B's length (zlib's crc32_combine). */
export function crc32Combine(crcA: number, crcB: number, lengthB: number): number {
  if (lengthB <= 0) return crcA >>> 0;
  const times = (matrix: number[], vector: number) => {
    let sum = 0;
    for (let i = 0; vector !== 0; i++, vector >>>= 1) if (vector & 1) sum ^= matrix[i];
    return sum >>> 0;
  };
  const square = (out: number[], matrix: number[]) => {
    for (let n = 0; n < 32; n++) out[n] = times(matrix, matrix[n]);
  };
  const even = new Array<number>(32);
  const odd = new Array<number>(32);
  odd[0] = 0xedb88320;
  for (let n = 1; n < 32; n++) odd[n] = (1 << (n - 1)) >>> 0;
  square(even, odd);
  square(odd, even);
  let crc = crcA >>> 0;
  let length = lengthB;
  do {
    square(even, odd);
    if (length % 2 === 1) crc = times(even, crc);
    length = Math.floor(length / 2);
    if (length === 0) break;
    square(odd, even);
    if (length % 2 === 1) crc = times(odd, crc);
    length = Math.floor(length / 2);
  } while (length !== 0);
  return (crc ^ crcB) >>> 0;
}

export function zipParts(parts: Part[], options: ZipOptions = {}): ArrayBuffer {
  const chunks: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const part of parts) {
    const data = typeof part.data === 'string' ? new TextEncoder().encode(part.data) : part.data;
    let packed = part.packed ?? (part.stored ? data : new Uint8Array(deflateRawSync(data)));
    if (part.trailing) packed = concat([packed, part.trailing]);
    if (part.cut !== undefined) packed = packed.subarray(0, part.cut);
    const name = new TextEncoder().encode(part.name);
    const crc = part.crc ?? (part.packed ? 0 : crc32(data) >>> 0);
    const size = part.declaredSize ?? data.length;
    const method = part.stored && !part.packed ? 0 : 8;
    const flags = part.descriptor ? 0x0008 : 0;
    const extra = new DataView(new ArrayBuffer(part.zip64 ? 20 : 0));
    if (part.zip64) {
      extra.setUint16(0, 0x0001, true);
      extra.setUint16(2, 16, true);
      extra.setBigUint64(4, BigInt(size), true);
      extra.setBigUint64(12, BigInt(packed.length), true);
    }
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, flags, true);
    local.setUint16(8, method, true);
    if (!part.descriptor) {
      local.setUint32(14, crc, true);
      local.setUint32(18, packed.length, true);
      local.setUint32(22, size >>> 0, true);
    }
    local.setUint16(26, name.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(8, flags, true);
    central.setUint16(10, method, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, part.zip64 ? 0xffffffff : packed.length, true);
    central.setUint32(24, part.zip64 ? 0xffffffff : size, true);
    central.setUint16(28, name.length, true);
    central.setUint16(30, extra.byteLength, true);
    central.setUint32(42, offset, true);
    chunks.push(new Uint8Array(local.buffer), name, packed);
    offset += 30 + name.length + packed.length;
    if (part.descriptor) {
      const descriptor = new DataView(new ArrayBuffer(16));
      descriptor.setUint32(0, 0x08074b50, true);
      descriptor.setUint32(4, crc, true);
      descriptor.setUint32(8, packed.length, true);
      descriptor.setUint32(12, size >>> 0, true);
      chunks.push(new Uint8Array(descriptor.buffer));
      offset += 16;
    }
    directory.push(new Uint8Array(central.buffer), name, new Uint8Array(extra.buffer));
  }
  const dirSize = directory.reduce((n, c) => n + c.length, 0);
  const tail: Uint8Array[] = [];
  if (options.zip64End) {
    const record = new DataView(new ArrayBuffer(56));
    record.setUint32(0, 0x06064b50, true);
    record.setBigUint64(4, 44n, true);
    record.setUint16(12, 45, true);
    record.setUint16(14, 45, true);
    record.setBigUint64(24, BigInt(parts.length), true);
    record.setBigUint64(32, BigInt(parts.length), true);
    record.setBigUint64(40, BigInt(dirSize), true);
    record.setBigUint64(48, BigInt(offset), true);
    const locator = new DataView(new ArrayBuffer(20));
    locator.setUint32(0, 0x07064b50, true);
    locator.setBigUint64(8, BigInt(offset + dirSize), true);
    locator.setUint32(16, 1, true);
    tail.push(new Uint8Array(record.buffer), new Uint8Array(locator.buffer));
  }
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  const wide = !!options.zip64End;
  end.setUint16(8, wide ? 0xffff : parts.length, true);
  end.setUint16(10, wide ? 0xffff : parts.length, true);
  end.setUint32(12, wide ? 0xffffffff : dirSize, true);
  end.setUint32(16, wide ? 0xffffffff : offset, true);
  return concat([...chunks, ...directory, ...tail, new Uint8Array(end.buffer)]).buffer as ArrayBuffer;
}

function concat(all: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(all.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of all) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

export const DEFAULT_STYLES =
  `<styleSheet ${NS}><numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm:ss"/></numFmts>` +
  '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/>' +
  '<xf numFmtId="22" applyNumberFormat="1"/><xf numFmtId="4" applyNumberFormat="1"/></cellXfs></styleSheet>';

/** A workbook whose first sheet is `sheetData` (rows XML), with optional shared strings and options. */
export function xlsxFromParts(
  sheetData: string,
  options: { sharedStrings?: string; styles?: string; date1904?: boolean; beforeSheetData?: string; sheet?: string; extra?: Part[]; stored?: boolean; every?: Partial<Part>; zip?: ZipOptions } = {},
): ArrayBuffer {
  const sheet = options.sheet ?? `<?xml version="1.0" encoding="UTF-8"?><worksheet ${NS}>${options.beforeSheetData ?? ''}<sheetData>${sheetData}</sheetData></worksheet>`;
  const parts: Part[] = [
    { name: '[Content_Types].xml', data: contentTypes(options.sharedStrings !== undefined) },
    { name: '_rels/.rels', data: '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>' },
    { name: 'xl/workbook.xml', data: `<?xml version="1.0"?><workbook ${NS}><workbookPr${options.date1904 ? ' date1904="1"' : ''}/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Other" sheetId="2" r:id="rId2"/></sheets></workbook>` },
    {
      name: 'xl/_rels/workbook.xml.rels',
      data:
        '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>' +
        '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' +
        (options.sharedStrings !== undefined ? '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>' : '') +
        '</Relationships>',
    },
    { name: 'xl/styles.xml', data: options.styles ?? DEFAULT_STYLES },
    { name: 'xl/worksheets/sheet1.xml', data: sheet },
    { name: 'xl/worksheets/sheet2.xml', data: `<worksheet ${NS}><sheetData><row r="1"><c r="A1"><v>99</v></c></row></sheetData></worksheet>` },
  ];
  if (options.sharedStrings !== undefined) parts.push({ name: 'xl/sharedStrings.xml', data: `<?xml version="1.0"?><sst ${NS}>${options.sharedStrings}</sst>` });
  for (const extra of options.extra ?? []) {
    const i = parts.findIndex((p) => p.name === extra.name);
    if (i >= 0) parts[i] = extra;
    else parts.push(extra);
  }
  // `every` applies to each member (data descriptors, zip64 fields), `stored` too.
  const every: Partial<Part> = { ...(options.stored ? { stored: true } : {}), ...options.every };
  return zipParts(parts.map((p) => ({ ...p, ...every })), options.zip);
}

function contentTypes(sharedStrings: boolean): string {
  return (
    '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
    (sharedStrings ? '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>' : '') +
    '</Types>'
  );
}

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
  /** Already deflated (with `declaredSize` its unpacked size; the checksum is left 0). */
  packed?: Uint8Array;
  /** Sizes written in a zip64 extra field, as zip writers do from 2 GiB on. */
  zip64?: boolean;
}

/**
 * A member whose text is head + unit * count + tail, deflated without ever
 * holding the text: each piece is its own run ended by a full flush, so the
 * run of one block of units is repeated as it is. Gigabytes pack into a few MB.
 */
export function repeatedPart(name: string, head: string, unit: string, count: number, tail: string, zip64 = false): Part {
  const perBlock = Math.max(1, Math.floor((1 << 20) / unit.length));
  const run = (text: string, last: boolean) =>
    new Uint8Array(deflateRawSync(text, { level: 1, finishFlush: last ? constants.Z_FINISH : constants.Z_FULL_FLUSH }));
  const block = run(unit.repeat(perBlock), false);
  const blocks = Math.floor(count / perBlock);
  const first = run(head, false);
  const last = run(unit.repeat(count - blocks * perBlock) + tail, true);
  const packed = new Uint8Array(first.length + block.length * blocks + last.length);
  packed.set(first, 0);
  for (let i = 0; i < blocks; i++) packed.set(block, first.length + i * block.length);
  packed.set(last, first.length + blocks * block.length);
  return { name, data: '', packed, declaredSize: head.length + unit.length * count + tail.length, zip64 };
}

export function zipParts(parts: Part[]): ArrayBuffer {
  const chunks: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const part of parts) {
    const data = typeof part.data === 'string' ? new TextEncoder().encode(part.data) : part.data;
    const packed = part.packed ?? (part.stored ? data : new Uint8Array(deflateRawSync(data)));
    const name = new TextEncoder().encode(part.name);
    const crc = part.packed ? 0 : crc32(data) >>> 0;
    const size = part.declaredSize ?? data.length;
    const method = part.stored && !part.packed ? 0 : 8;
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
    local.setUint16(8, method, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, packed.length, true);
    local.setUint32(22, size >>> 0, true);
    local.setUint16(26, name.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(10, method, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, part.zip64 ? 0xffffffff : packed.length, true);
    central.setUint32(24, part.zip64 ? 0xffffffff : size, true);
    central.setUint16(28, name.length, true);
    central.setUint16(30, extra.byteLength, true);
    central.setUint32(42, offset, true);
    chunks.push(new Uint8Array(local.buffer), name, packed);
    directory.push(new Uint8Array(central.buffer), name, new Uint8Array(extra.buffer));
    offset += 30 + name.length + packed.length;
  }
  const dirSize = directory.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, parts.length, true);
  end.setUint16(10, parts.length, true);
  end.setUint32(12, dirSize, true);
  end.setUint32(16, offset, true);
  const all = [...chunks, ...directory, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of all) {
    out.set(c, at);
    at += c.length;
  }
  return out.buffer;
}

const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

export const DEFAULT_STYLES =
  `<styleSheet ${NS}><numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm:ss"/></numFmts>` +
  '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/>' +
  '<xf numFmtId="22" applyNumberFormat="1"/><xf numFmtId="4" applyNumberFormat="1"/></cellXfs></styleSheet>';

/** A workbook whose first sheet is `sheetData` (rows XML), with optional shared strings and options. */
export function xlsxFromParts(
  sheetData: string,
  options: { sharedStrings?: string; styles?: string; date1904?: boolean; beforeSheetData?: string; sheet?: string; extra?: Part[]; stored?: boolean } = {},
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
  return zipParts(options.stored ? parts.map((p) => ({ ...p, stored: true })) : parts);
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

// Archives of the forms zip writers produce and of the damage copies suffer,
// each with what reading it must give: its rows, or a refusal that says why.
// Read under Node (both inflaters) and in the window (the module worker, the
// WebAssembly reader, the platform's inflater), every path must give the same.
import { crc32, deflateRawSync } from 'node:zlib';
import { xlsxFromParts, type Part, type ZipOptions } from './xlsxParts';

const SHEET = 'xl/worksheets/sheet1.xml';
const STRINGS = 'xl/sharedStrings.xml';
const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';

/** A CDR-like sheet of `rows` rows under a header; numbers, shared and inline texts. */
function sheetXml(rows: number): string {
  let xml = '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>';
  for (let i = 0; i < rows; i++) {
    const r = i + 2;
    xml += `<row r="${r}"><c r="A${r}" t="inlineStr"><is><t>8801711${String(100_000 + i)}</t></is></c><c r="B${r}"><v>${(i * 37) % 900}</v></c><c r="C${r}" t="s"><v>${3 + (i % 2)}</v></c></row>`;
  }
  return `<?xml version="1.0" encoding="UTF-8"?><worksheet ${NS}><sheetData>${xml}</sheetData></worksheet>`;
}
const SHARED = '<si><t>A Party</t></si><si><t>Duration</t></si><si><t>Usage Type</t></si><si><t>MOC</t></si><si><t>MTC</t></si>';

function book(rows: number, sheet: Partial<Part> = {}, strings: Partial<Part> = {}, options: { stored?: boolean; zip?: ZipOptions; every?: Partial<Part> } = {}): ArrayBuffer {
  const sheetPart: Part = { name: SHEET, data: sheetXml(rows), ...options.every, ...sheet };
  const stringsPart: Part = { name: STRINGS, data: `<?xml version="1.0"?><sst ${NS}>${SHARED}</sst>`, ...options.every, ...strings };
  return xlsxFromParts('', { sharedStrings: SHARED, extra: [sheetPart, stringsPart], stored: options.stored, every: options.every, zip: options.zip });
}

export interface EdgeArchive {
  label: string;
  bytes: () => ArrayBuffer;
  /** The header row and the count of rows under it it must give, or the refusal's words. */
  outcome: { headers: string[]; records: number } | RegExp;
}

const ROWS = 3;
const LARGE = 20_000;
const HEADERS = ['A Party', 'Duration', 'Usage Type'];
const packedSheet = (rows: number) => new Uint8Array(deflateRawSync(sheetXml(rows)));
/** The sheet with one digit changed after its checksum was taken: the bytes of a damaged copy that still unpacks. */
const alteredSheet = (rows: number) => sheetXml(rows).replace('<v>37</v>', '<v>97</v>');

export const EDGE_ARCHIVES: EdgeArchive[] = [
  { label: 'as written', bytes: () => book(ROWS), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'stored (uncompressed) members', bytes: () => book(ROWS, {}, {}, { stored: true }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'data descriptors after every member (flag bit 3)', bytes: () => book(ROWS, {}, {}, { every: { descriptor: true } }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'zip64 size fields on every member', bytes: () => book(ROWS, {}, {}, { every: { zip64: true } }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'a zip64 end record', bytes: () => book(ROWS, {}, {}, { zip: { zip64End: true } }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'an empty sheet', bytes: () => book(0, { data: `<?xml version="1.0"?><worksheet ${NS}><sheetData/></worksheet>` }), outcome: { headers: ['COL_0'], records: 0 } },
  { label: 'bytes after the sheet\'s deflate data', bytes: () => book(ROWS, { trailing: new Uint8Array(64).fill(7) }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'bytes after the deflate data of a large sheet, with data descriptors', bytes: () => book(LARGE, { trailing: new Uint8Array(300).fill(0x5a), descriptor: true }), outcome: { headers: HEADERS, records: LARGE } },
  { label: 'a large sheet in stored members', bytes: () => book(LARGE, {}, {}, { stored: true }), outcome: { headers: HEADERS, records: LARGE } },
  { label: 'the sheet\'s CRC-32 listed wrong', bytes: () => book(ROWS, { crc: (crc32(sheetXml(ROWS)) ^ 1) >>> 0 }), outcome: /sheet1\.xml does not match the checksum/ },
  { label: 'the shared texts\' CRC-32 listed wrong, with a data descriptor', bytes: () => book(ROWS, {}, { crc: 0x12345678, descriptor: true }), outcome: /sharedStrings\.xml does not match the checksum/ },
  { label: 'a stored sheet with a digit changed after its checksum', bytes: () => book(LARGE, { data: alteredSheet(LARGE), crc: crc32(sheetXml(LARGE)) >>> 0 }, {}, { stored: true }), outcome: /sheet1\.xml does not match the checksum/ },
  { label: 'a deflated sheet with a digit changed after its checksum', bytes: () => book(LARGE, { data: alteredSheet(LARGE), crc: crc32(sheetXml(LARGE)) >>> 0 }), outcome: /sheet1\.xml does not match the checksum/ },
  { label: 'the sheet\'s unpacked size listed larger', bytes: () => book(ROWS, { declaredSize: sheetXml(ROWS).length + 1 }), outcome: /sheet1\.xml does not unpack to the size the archive declares/ },
  { label: 'the sheet\'s unpacked size listed smaller', bytes: () => book(ROWS, { declaredSize: sheetXml(ROWS).length - 1 }), outcome: /sheet1\.xml unpacks to more than the archive declares/ },
  { label: 'a large sheet cut short inside its deflate data', bytes: () => book(LARGE, { cut: Math.floor(packedSheet(LARGE).length / 2) }), outcome: /sheet1\.xml does not unpack to the size the archive declares/ },
  { label: 'a large sheet cut short, with bytes of the next member after the cut', bytes: () => book(LARGE, { cut: Math.floor(packedSheet(LARGE).length / 2), trailing: packedSheet(3) }), outcome: /sheet1\.xml (does not unpack to the size the archive declares|unpacks to more than|does not match)/ },
  { label: 'the sheet cut in its last byte, everything unpacked and its checksum right', bytes: () => book(ROWS, { cut: packedSheet(ROWS).length - 1 }), outcome: { headers: HEADERS, records: ROWS } },
  { label: 'the shared texts cut short', bytes: () => book(ROWS, {}, { cut: 20 }), outcome: /sharedStrings\.xml does not unpack to the size the archive declares/ },
  { label: 'noise for the sheet\'s deflate data', bytes: () => book(ROWS, { packed: new Uint8Array(4096).map((_, i) => (i * 2654435761) >>> 24), declaredSize: sheetXml(ROWS).length }), outcome: /sheet1\.xml (does not unpack to the size the archive declares|unpacks to more than the archive declares)/ },
  // The directory lists it as empty and its checksum as that of nothing: an empty sheet, as the archive says.
  { label: 'a sheet part of no bytes, listed so', bytes: () => book(0, { data: '' }), outcome: { headers: ['COL_0'], records: 0 } },
];

// The WebAssembly reader against the general reader it replaces: for the same
// bytes the same rows (and so the same records), on a corpus made here; and
// every hostile file refused with its own message, quickly.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { utils, write } from '@e965/xlsx';
import { beforeAll, describe, expect, it } from 'vitest';
import { parseExcelInWorker, readRowsInWorker } from './largeFileReader';
import { inflateByPlatform, LEAVE_TO_GENERAL_READER, NO_SHEET, readWithNativeReader, SheetRefusal, type Inflater } from './nativeSheetReader';
import { parseExcelFromBuffer, type ParsedSheet } from './readSpreadsheet';
import { readRowsKeepingBlanks } from './sheetHeaders';
import { sheetBytes, workbookBytes } from './testing/workbooks';
import { repeatedPart, xlsxFromParts } from './testing/xlsxParts';
import { EDGE_ARCHIVES } from './testing/edgeArchives';
import { readOutcome, type ReadOutcome } from './testing/readOutcome';
import { readerFailureText } from './readerErrors';
import { SheetAssembler, type CellBatch } from './sheetCells';

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples');

/** The sample case's spreadsheets (made by scripts/gen-demo-data), as paths under samples/. */
function sampleWorkbooks(): string[] {
  const files = ['cdr', 'ipdr', 'lac', 'sms', 'voip', 'mobile_money']
    .flatMap((dir) => (existsSync(join(samples, dir)) ? readdirSync(join(samples, dir)).map((f) => join(dir, f)) : []))
    .filter((f) => /\.(xlsx|csv)$/.test(f));
  expect(files.length).toBeGreaterThan(5);
  return files;
}

/** Whether the WebAssembly reader read these bytes itself (not the general reader). */
async function readNatively(bytes: ArrayBuffer): Promise<boolean> {
  const result = await readWithNativeReader(new Uint8Array(bytes.slice(0)), { shared: () => {}, batch: () => {} });
  return result !== LEAVE_TO_GENERAL_READER;
}

async function expectSameRows(label: string, bytes: ArrayBuffer, native = true) {
  const expected: ParsedSheet = parseExcelFromBuffer(bytes.slice(0));
  const got = await parseExcelInWorker(bytes.slice(0));
  expect(got, label).toEqual(expected);
  expect(await readRowsInWorker(bytes.slice(0)), label).toEqual(readRowsKeepingBlanks(bytes.slice(0)));
  expect(await readNatively(bytes), `${label} read by the WebAssembly reader`).toBe(native);
  return got;
}

const bengali = 'ঢাকা বিভাগ, মিরপুর-১০';

function everyKindRows(): unknown[][] {
  return [
    ['Start Time', 'A Party', '', 'Duration', 'Flag', 'Address', 'Amount'],
    [new Date(Date.UTC(2024, 0, 31, 23, 59, 58)), '01711223344', null, 125, true, bengali, -1250.5],
    [],
    [new Date(Date.UTC(2024, 1, 29, 0, 0, 0)), 8801711223344, '', 0, false, '  padded  ', 1e-7],
    [null, null, null, null, null, null, null],
    ['tab\there', 'line\nbreak', 'amp & <lt> "q"', 'x'.repeat(300), 'কল', 3.14159265358979, 123456789012345],
  ];
}

describe('the same rows as the general reader', () => {
  beforeAll(() => {
    if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  }, 60_000);

  it.each([false, true])('workbooks written by SheetJS, shared strings %s', async (bookSST) => {
    const sheet = utils.aoa_to_sheet(everyKindRows(), { cellDates: true });
    sheet['H2'] = { t: 'e', v: 0x2a };
    sheet['I1'] = { t: 'n', v: 2, f: 'D2*2' };
    sheet['!ref'] = 'A1:I6';
    const book = utils.book_new();
    utils.book_append_sheet(book, sheet, 'CDR');
    utils.book_append_sheet(book, utils.aoa_to_sheet([['ignored'], [1]]), 'Second');
    const bytes = write(book, { type: 'array', bookType: 'xlsx', bookSST }) as ArrayBuffer;
    await expectSameRows(`bookSST ${bookSST}`, bytes);
  });

  it('sheets without headers, with blank rows and columns, starting late, and 16,384 columns wide', async () => {
    const headerless = [['31/01/2024 10:00:00', 'GP', '01711223344', '01811223344', 60, 'MOC']];
    await expectSameRows('header-less', sheetBytes(headerless));
    await expectSameRows('starting at C4', xlsxFromParts('<row r="4"><c r="C4" t="inlineStr"><is><t>x</t></is></c><c r="E4"><v>1</v></c></row><row r="6"><c r="D6"><v>2</v></c></row>'));
    const wide = [Array.from({ length: 16_384 }, (_, i) => (i % 1000 === 0 ? `C${i}` : i))];
    const got = await expectSameRows('16,384 columns', sheetBytes(wide));
    expect(got.headers).toHaveLength(16_384);
    await expectSameRows('empty first sheet', workbookBytes({ SheetNames: ['E', 'F'], Sheets: { E: {}, F: utils.aoa_to_sheet([[1]]) } }));
  }, 30_000);

  it('the forms office programs write: rich text, phonetic runs, escapes, date styles, cells without references', async () => {
    const strings =
      '<si><t>Name</t></si>' +
      '<si><r><rPr><b/></rPr><t>Rich </t></r><r><t xml:space="preserve">text </t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si>' +
      '<si><t>entities &amp; &lt;tags&gt; &quot;q&quot; &#65;&#x42;</t></si>' +
      '<si><t>escaped_x000D__x000A_line _x005F_x0041_</t></si>' +
      `<si><t>${bengali}</t></si>` +
      '<si><t>crlf\r\nline</t></si>' +
      '<si><t/></si>';
    const rows =
      '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c></row>' +
      '<row r="2"><c r="A2" s="1"><v>45322</v></c><c r="B2" s="2"><v>45322.5416666667</v></c><c r="C2" s="3"><v>45322.999988426</v></c><c r="D2" s="4"><v>1250.5</v></c><c r="E2" t="s"><v>5</v></c></row>' +
      '<row r="3"><c s="1"/><c t="inlineStr"><is><t>inline &amp; _x0041_</t></is></c><c t="str"><f>A1</f><v>formula &amp;amp; text</v></c><c t="b"><v>0</v></c><c t="e"><v>#DIV/0!</v></c><c><f>1+1</f></c></row>' +
      '<row r="5"><c r="B5" t="s"><v>6</v></c><c r="C5" s="1"><v>60</v></c><c r="D5"><v>1.5E-3</v></c><c r="E5"><v>  42 </v></c></row>' +
      '<row r="6" spans="1:5"><c r="A6" t="inlineStr"><is><r><t>in</t></r><r><t>line rich</t></r></is></c></row>';
    await expectSameRows('office forms', xlsxFromParts(rows, { sharedStrings: strings }));
    await expectSameRows('1904 dates', xlsxFromParts('<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="3"><v>43000.25</v></c></row>', { date1904: true }));
    await expectSameRows('an opened first row without cells', xlsxFromParts('<row r="1"></row><row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row>'));
    await expectSameRows('stored members', xlsxFromParts(rows, { sharedStrings: strings, stored: true }));
  });

  it('delimited text: quotes, line ends, separators, numbers, dates and Bengali', async () => {
    const texts = [
      'Name,Phone,When,Amount,Flag\r\n"Rahim, Jr.",01711223344,2024-01-31 23:59:58,"1,250.50",TRUE\r\n\r\nKarim,="00123",05/01/2024,12%,FALSE\r\n',
      'a;b;c\n1;2,5;x\n"multi\nline";"say ""hi""";\n',
      'sep=|\r\nx|y\n1|2\n',
      'col\tother\n10:15 PM\t#N/A\n(12)\t$1,000\n',
      `\uFEFFঠিকানা,নাম\n${bengali},রহিম\n`,
      'only\n',
    ];
    for (const text of texts) await expectSameRows(JSON.stringify(text.slice(0, 20)), new TextEncoder().encode(text).buffer as ArrayBuffer);
  });

  it('date-formatted numbers outside the span of dates read as #VALUE! on both paths, in both date systems', async () => {
    const cells = '<row r="1"><c r="A1" s="1"><v>1E+20</v></c><c r="B1" s="2"><v>-1</v></c><c r="C1" s="3"><v>2958466</v></c><c r="D1" s="1"><v>45322</v></c></row>';
    const got = await expectSameRows('1900 dates', xlsxFromParts(cells));
    expect(got.fullSheet[0]).toEqual(['#VALUE!', '#VALUE!', '#VALUE!', new Date(Date.UTC(2024, 0, 31))]);
    const got1904 = await expectSameRows('1904 dates', xlsxFromParts(cells.replace('2958466', '2957004'), { date1904: true }));
    expect(got1904.fullSheet[0]).toEqual(['#VALUE!', '#VALUE!', '#VALUE!', new Date(Date.UTC(2028, 1, 1))]);
  });

  it('characters beyond U+FFFF written as references keep their code point', async () => {
    // The general reader cuts them to 16 bits; the WebAssembly reader reads every workbook of this form.
    const strings = '<si><t>&#x1F980; crab &#128512;</t></si>';
    const cells = '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>&#x1F4DE; call &#x1F389;</t></is></c></row>';
    const sheet = await parseExcelInWorker(xlsxFromParts(cells, { sharedStrings: strings }));
    expect(sheet.headers).toEqual(['\u{1F980} crab \u{1F600}', '\u{1F4DE} call \u{1F389}']);
  });

  it('legacy .xls and text that opens like markup go to the general reader with the same result', async () => {
    await expectSameRows('.xls', sheetBytes(everyKindRows(), 'xls'), false);
    await expectSameRows('leading blank', new TextEncoder().encode(' a,b\n1,2\n').buffer as ArrayBuffer, false);
  });

  it('reads ISO date cells itself, as the dates the general reader gives for them', async () => {
    const rows = '<row r="1"><c r="A1" t="d" s="2"><v>2024-01-31T10:00:00</v></c><c r="B1" t="d" s="1"><v>2024-02-29</v></c>' +
      '<c r="C1" t="d" s="3"><v>2024-01-31T10:00:00.5Z</v></c></row>';
    const got = await expectSameRows('ISO dates', xlsxFromParts(rows), true);
    expect(got.fullSheet[0]).toEqual([new Date(Date.UTC(2024, 0, 31, 10)), new Date(Date.UTC(2024, 1, 29)), new Date(Date.UTC(2024, 0, 31, 10, 0, 0, 500))]);
    // Without a date style too: the date it names (the general reader gives its serial there).
    const unstyled = await parseExcelInWorker(xlsxFromParts('<row r="1"><c r="A1" t="d"><v>2024-01-31T10:00:00</v></c></row>'));
    expect(unstyled.fullSheet).toEqual([[new Date(Date.UTC(2024, 0, 31, 10))]]);
  });

  it('every run of a rich text, after a plain text too, on both paths', async () => {
    const strings = '<si><t xml:space="preserve">ARREST BOOKINGS for </t><r><t>01/30/17</t></r></si>' +
      '<si><t xml:space="preserve">A </t><r><rPr><b/></rPr><t>B</t></r><r><t>&amp;C</t></r><rPh sb="0" eb="1"><t>PH</t></rPh></si><si><t>x</t></si>';
    const got = await expectSameRows('rich runs', xlsxFromParts('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2"><c r="A2" t="s"><v>2</v></c></row>', { sharedStrings: strings }));
    expect(got.headers).toEqual(['ARREST BOOKINGS for 01/30/17', 'A B&C']);
  });

  it('elapsed-time formats read as durations in seconds, negative ones too, on both paths; HH[M] stays a time', async () => {
    const styles = '<styleSheet><numFmts><numFmt numFmtId="164" formatCode="[h]:mm"/><numFmt numFmtId="165" formatCode="[mm]:ss"/>' +
      '<numFmt numFmtId="166" formatCode="[s]"/><numFmt numFmtId="167" formatCode="HH[M]"/></numFmts>' +
      '<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="46"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/></cellXfs></styleSheet>';
    const rows = '<row r="1"><c r="A1" t="inlineStr"><is><t>T</t></is></c></row><row r="2"><c r="A2" s="1"><v>1.5</v></c><c r="B2" s="2"><v>0.00115740740740741</v></c>' +
      '<c r="C2" s="3"><v>-0.0208333333333333</v></c><c r="D2" s="4"><v>-1.25</v></c><c r="E2" s="5"><v>45292.5</v></c><c r="F2" s="2"><v>3000000</v></c></row>';
    const got = await expectSameRows('elapsed', xlsxFromParts(rows, { styles }));
    expect(got.records).toEqual([[129600, 100, -1800, -108000, new Date(Date.UTC(2024, 0, 1, 12)), 259200000000]]);
  });

  it('a styled empty cell at the last cell of the format widens nothing, on both paths', async () => {
    const rows = Array.from({ length: 10 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}" t="inlineStr"><is><t>r${i}</t></is></c><c r="B${i + 1}"><v>${i}</v></c></row>`).join('') +
      '<row r="1048576" s="1" customFormat="1"><c r="XFD1048576" s="1"/></row>';
    const got = await expectSameRows('styled corner', xlsxFromParts(rows, { beforeSheetData: '<dimension ref="A1:XFD1048576"/>' }));
    expect(got.headers).toEqual(['r0', '0']);
    expect(got.fullSheet.length).toBe(10);
    expect(await readRowsInWorker(xlsxFromParts(rows))).toHaveLength(10);
  });

  it('a sheet left to the general reader after its first batches went out gives every row once, on every path', async () => {
    let seed = 99;
    const digits = (n: number) => {
      let out = '';
      for (let i = 0; i < n; i++) {
        seed ^= seed << 13;
        seed ^= seed >>> 17;
        seed ^= seed << 5;
        out += String((seed >>> 0) % 10);
      }
      return out;
    };
    let xml = '';
    for (let r = 1; r <= 6000; r++) {
      const cells = `<c r="A${r}" t="inlineStr"><is><t>${digits(30)}</t></is></c><c r="C${r}"><v>${r}</v></c>`;
      // A row in a prefixed element, a form the WebAssembly reader leaves to the general reader.
      xml += r === 5500 ? `<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="${r}">${cells}</x:row>` : `<row r="${r}">${cells}</row>`;
    }
    const bytes = xlsxFromParts(xml);
    let sent = 0;
    let withdrawn = 0;
    const result = await readWithNativeReader(new Uint8Array(bytes.slice(0)), { shared: () => {}, batch: (b) => (sent += b.rowIndex.length), withdraw: () => withdrawn++ });
    expect(result).toBe(LEAVE_TO_GENERAL_READER);
    expect(sent).toBeGreaterThan(0);
    expect(withdrawn).toBe(1);
    const got = await expectSameRows('left late', bytes, false);
    expect(got.fullSheet).toHaveLength(6000);
  }, 60_000);

  it('the sample case workbooks', async () => {
    for (const rel of sampleWorkbooks()) await expectSameRows(rel, new Uint8Array(readFileSync(join(samples, rel))).buffer as ArrayBuffer);
  }, 60_000);
});

/** The archive with its directory entry `name` listed `times` more, under other names, all pointing at its one copy of the data. */
function listedAgain(bytes: Uint8Array, name: string, times: number): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  expect(view.getUint32(end, true)).toBe(0x06054b50);
  const count = view.getUint16(end + 10, true);
  const dirSize = view.getUint32(end + 12, true);
  const dirOffset = view.getUint32(end + 16, true);
  let at = dirOffset;
  let entry: Uint8Array | null = null;
  for (let i = 0; i < count; i++) {
    const n = view.getUint16(at + 28, true), m = view.getUint16(at + 30, true), k = view.getUint16(at + 32, true);
    if (new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + n)) === name) entry = bytes.slice(at, at + 46 + n + m + k);
    at += 46 + n + m + k;
  }
  expect(entry).not.toBeNull();
  const copies: Uint8Array[] = [];
  for (let t = 0; t < times; t++) {
    const copy = entry!.slice();
    // Same length, another name: the last letters of the name become the copy's number.
    const n = new DataView(copy.buffer).getUint16(28, true);
    copy.set(new TextEncoder().encode(String(t).padStart(3, '0')), 46 + n - 3);
    copies.push(copy);
  }
  const added = copies.reduce((sum, c) => sum + c.length, 0);
  const out = new Uint8Array(bytes.length + added);
  out.set(bytes.subarray(0, dirOffset + dirSize), 0);
  let put = dirOffset + dirSize;
  for (const c of copies) {
    out.set(c, put);
    put += c.length;
  }
  out.set(bytes.subarray(end), put);
  const outView = new DataView(out.buffer);
  outView.setUint16(put + 8, count + times, true);
  outView.setUint16(put + 10, count + times, true);
  outView.setUint32(put + 12, dirSize + added, true);
  return out;
}

/** Milliseconds of CPU (user and system) this process has spent since `from`. */
function cpuMsSince(from: NodeJS.CpuUsage): number {
  const { user, system } = process.cpuUsage(from);
  return (user + system) / 1000;
}

async function refusal(bytes: ArrayBuffer): Promise<string> {
  try {
    await parseExcelInWorker(bytes);
  } catch (err) {
    return (err as Error).message;
  }
  return 'read without complaint';
}

describe('batches lent to a sink that reads them at once', () => {
  // Random rows of numbers, texts, dates and gaps; several batches.
  let seed = 7;
  const next = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) / 4_294_967_296;
  };
  const rows: unknown[][] = [['A', 'B', 'C', 'D']];
  for (let r = 0; r < 9000; r++) {
    rows.push([next() < 0.1 ? null : Math.round(next() * 1e6), next() < 0.5 ? `t${Math.floor(next() * 5000)}` : '', new Date(Date.UTC(2024, 0, 1) + Math.floor(next() * 1e9)), next() < 0.2 ? true : `x${r}`]);
  }
  const bytes = sheetBytes(rows);
  const snapshot = (b: CellBatch) => ({
    rowIndex: [...b.rowIndex], rowCellStart: [...b.rowCellStart], cellCol: [...b.cellCol], cellKind: [...b.cellKind],
    cellNumber: [...b.cellNumber], text: b.text, textOffsets: [...b.textOffsets],
  });
  const arrays = (b: CellBatch) => [b.rowIndex, b.rowCellStart, b.cellCol, b.cellKind, b.cellNumber, b.textOffsets];

  it('gives the same cells as copies, and copies own their buffers for the move to the page', async () => {
    const copied: ReturnType<typeof snapshot>[] = [];
    let ownBuffers = true;
    await readWithNativeReader(new Uint8Array(bytes.slice(0)), {
      shared: () => {},
      batch: (b) => {
        copied.push(snapshot(b));
        ownBuffers &&= arrays(b).every((a) => a.byteOffset === 0 && a.byteLength === a.buffer.byteLength);
      },
      borrows: () => false,
    });
    const lent: ReturnType<typeof snapshot>[] = [];
    let inModuleMemory = true;
    await readWithNativeReader(new Uint8Array(bytes.slice(0)), {
      shared: () => {},
      batch: (b) => {
        lent.push(snapshot(b));
        const buffers = new Set(arrays(b).map((a) => a.buffer));
        inModuleMemory &&= buffers.size === 1 && [...buffers][0].byteLength > b.cellNumber.byteLength;
      },
      borrows: () => true,
    });
    expect(copied.length).toBeGreaterThan(1);
    expect(ownBuffers).toBe(true);
    expect(inModuleMemory).toBe(true);
    expect(lent).toEqual(copied);
  });
});

describe('hostile files', () => {
  const good = new Uint8Array(sheetBytes(everyKindRows()));
  const sheetOf = (rows: string, extra = '') =>
    xlsxFromParts(rows, { beforeSheetData: extra });
  // 64 MB of blanks packs into 64 KB; declared as 2,000 bytes, or honestly as 2 GB.
  const bomb = (declaredSize: number) => () =>
    xlsxFromParts('', { extra: [{ name: 'xl/worksheets/sheet1.xml', data: new Uint8Array(64 << 20).fill(0x20), declaredSize }] });
  const latin1 = (text: string) => new Uint8Array(Buffer.from(text, 'latin1'));
  const headersAre = (headers: string[], records: unknown[][] = []) => async (bytes: ArrayBuffer) => {
    const sheet = await parseExcelInWorker(bytes);
    expect(sheet.headers).toEqual(headers);
    expect(sheet.records).toEqual(records);
  };
  const quadratic = (tag: string) => `<${tag} junk="${`<${tag} `.repeat(200_000)}"/>`;
  const longRows = Array.from({ length: 1200 }, (_, i) => `<row r="${i + 1}"><c t="inlineStr"><is><t>${'x'.repeat(30_000)}</t></is></c></row>`).join('');
  // Each gives its text (a check of the rows read) or its own clear refusal, within seconds and in bounded memory.
  const cases: [string, () => ArrayBuffer, RegExp | ((bytes: ArrayBuffer) => Promise<void>)][] = [
    ['invalid UTF-8 in shared strings', () =>
      xlsxFromParts('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>', {
        sharedStrings: '',
        extra: [{ name: 'xl/sharedStrings.xml', data: latin1('<sst><si><t>M\xFCller</t></si><si><t>Berlin</t></si><si><t>Hamburg</t></si></sst>') }],
      }), headersAre(['M\uFFFDller', 'Berlin', 'Hamburg'])],
    ['invalid UTF-8 in inline strings', () =>
      xlsxFromParts('', { extra: [{ name: 'xl/worksheets/sheet1.xml', data: latin1('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>K\xF6ln</t></is></c><c r="B1" t="inlineStr"><is><t>Berlin</t></is></c></row></sheetData></worksheet>') }] }),
      headersAre(['K\uFFFDln', 'Berlin'])],
    ['a sep= line naming a separator beyond ASCII', () => new TextEncoder().encode('sep=§\na§b;c\n1§2\n').buffer as ArrayBuffer, headersAre(['a', 'b;c'], [['1', '2']])],
    ['cells outside a row', () => xlsxFromParts('', { sheet: '<worksheet><sheetData><c><v>1</v></c></row></sheetData></worksheet>' }), /cell outside any row/],
    ['a relationship tag that holds 200,000 more', () =>
      xlsxFromParts('<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>', {
        extra: [{ name: 'xl/_rels/workbook.xml.rels', data: `<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>${quadratic('Relationship')}</Relationships>` }],
      }), headersAre(['x'])],
    ['styles whose tags hold 200,000 more', () =>
      xlsxFromParts('<row r="1"><c r="A1" s="1"><v>45292.5</v></c></row>', {
        styles: `<styleSheet><numFmts>${quadratic('numFmt')}</numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/>${quadratic('xf')}</cellXfs></styleSheet>`,
      }), headersAre(['2024-01-01 12:00:00'])],
    ['an endless row of 100 million cells', () =>
      xlsxFromParts('', { extra: [repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r="1">', '<c r="A"/>', 100_000_000, '</row></sheetData></worksheet>')] }),
      /row 1 holds more than 16,384 cells/],
    ['36 MB of texts in 1,200 rows', () => xlsxFromParts(longRows), async (bytes) => {
      const batches: CellBatch[] = [];
      await readWithNativeReader(new Uint8Array(bytes), { shared: () => {}, batch: (b) => batches.push(b) });
      expect(batches.reduce((n, b) => n + b.rowIndex.length, 0)).toBe(1200);
      expect(Math.max(...batches.map((b) => b.text.length))).toBeLessThanOrEqual(16 << 20);
    }],
    ['styles of 13 million cell formats in 64 KB', () =>
      xlsxFromParts('', { extra: [repeatedPart('xl/styles.xml', '<styleSheet><cellXfs>', '<xf/>', 13_000_000, '</cellXfs></styleSheet>')] }),
      /more than 65,490 cell formats/],
    ['a 2 GB sheet declared honestly', () =>
      xlsxFromParts('', { extra: [repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', 360_000_000, '</sheetData></worksheet>')] }),
      /unpacks to more than 1,536 MB/],
    ['a 2 GB sheet declared in zip64 fields', () =>
      xlsxFromParts('', { extra: [repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', 360_000_000, '</sheetData></worksheet>', true)] }),
      /unpacks to more than 1,536 MB/],
    ...[40, 100, 200, 1000, Math.floor(good.length / 2), good.length - 10].map(
      (cut) => [`truncated at ${cut} bytes`, () => good.slice(0, cut).buffer, /not a complete \.xlsx workbook|cut short|damaged|unpack/] as [string, () => ArrayBuffer, RegExp],
    ),
    ['random bytes after a zip signature', () => {
      const noise = new Uint8Array(4096).map((_, i) => (i * 2654435761) >>> 24);
      noise.set([0x50, 0x4b, 3, 4]);
      return noise.buffer;
    }, /not a complete \.xlsx workbook/],
    ['a zip bomb that lies about its size', bomb(2000), /unpacks to more than the archive declares/],
    ['a zip bomb that declares 2 GB', bomb(2 << 30 >>> 0), /unpacks to more than 1,536 MB/],
    ['a declared range of A1:XFD1048576 and far rows', () => sheetOf('<row r="1048577"><c r="A1048577"><v>1</v></c></row>', '<dimension ref="A1:XFD1048576"/>'), /beyond row 1,048,576/],
    ['a cell beyond column XFD', () => sheetOf('<row r="1"><c r="XFE1"><v>1</v></c></row>'), /beyond column 16,384/],
    ['entity expansion', () => xlsxFromParts('', { sheet: '<?xml version="1.0"?><!DOCTYPE lol [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]><worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>' }), /DOCTYPE/],
    ['a cell over 32,767 characters', () => sheetOf(`<row r="1"><c r="A1" t="inlineStr"><is><t>${'x'.repeat(40_000)}</t></is></c></row>`), /more than 32,767 characters/],
    ['NUL bytes in the sheet XML', () => sheetOf('<row r="1"><c r="A1"><v>1</v></c></row>\0\0\0<row r="2"><c r="A2"><v>2</v>'), /ends in the middle/],
    ['a 10 MB line of delimited text', () => new TextEncoder().encode('a,' + 'z'.repeat(10 << 20) + '\n').buffer as ArrayBuffer, /more than 32,767 characters/],
  ];

  // The bound is on the CPU time this test file's process spends (it runs
  // alone in its fork, the reading in it), which a loaded machine
  // does not stretch as it stretches the wall clock; a reader that unpacked
  // what it should refuse, or searched again what it searched, spends minutes.
  // The test's own time-out is only a guard against a hang.
  it.each(cases)('%s: its text or a clear refusal, within seconds of work', async (_label, make, outcome) => {
    const bytes = make();
    const rss = process.memoryUsage().rss;
    const started = process.cpuUsage();
    if (outcome instanceof RegExp) expect(await refusal(bytes)).toMatch(outcome);
    else await outcome(bytes);
    expect(cpuMsSince(started)).toBeLessThan(10_000);
    expect(process.memoryUsage().rss - rss).toBeLessThan(1 << 30);
  }, 120_000);

  it('a sheet declaring the range A1:XFD1048576 is read quickly as the cells it holds', async () => {
    const started = process.cpuUsage();
    const sheet = await parseExcelInWorker(
      xlsxFromParts('<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1"><v>1</v></c></row>', {
        beforeSheetData: '<dimension ref="A1:XFD1048576"/>',
      }),
    );
    expect(sheet.headers).toEqual(['Name', '1']);
    expect(sheet.fullSheet).toEqual([['Name', 1]]);
    expect(cpuMsSince(started)).toBeLessThan(5_000);
  }, 60_000);

  it('an archive left to the general reader that lists one 1 GiB member 16 times is refused before anything is unpacked', async () => {
    const strict = xlsxFromParts('<row r="1"><c r="A1"><v>1</v></c></row>', {
      extra: [
        { name: 'xl/workbook.xml', data: '<workbook xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' },
        repeatedPart('xl/media/blob.bin', '', 'x'.repeat(1024), 1 << 20, ''),
      ],
    });
    const bytes = listedAgain(new Uint8Array(strict), 'xl/media/blob.bin', 15);
    expect(bytes.length).toBeLessThan(8 << 20);
    await expect(readWithNativeReader(bytes, { shared: () => {}, batch: () => {} })).rejects.toThrow('The workbook is refused: its parts unpack to more than 1,536 MB in all.');
    expect(await refusal(bytes.buffer as ArrayBuffer)).toBe('The workbook is refused: its parts unpack to more than 1,536 MB in all.');
  }, 60_000);

  it('a refusal comes from the reader itself, not from the general reader', async () => {
    await expect(readWithNativeReader(new Uint8Array(good.slice(0, 100)), { shared: () => {}, batch: () => {} })).rejects.toBeInstanceOf(SheetRefusal);
  });
});

describe("the window's inflater (the platform's)", () => {
  const text = new TextEncoder().encode('<sheetData>'.concat('<row><c t="s"><v>1</v></c></row>'.repeat(20_000), '</sheetData>'));
  const packed = new Uint8Array(deflateRawSync(text));
  const inflate = async (compressed: Uint8Array, stopAfter = Infinity) => {
    const pieces: Uint8Array[] = [];
    const got = await inflateByPlatform(compressed, (p) => pieces.push(p.slice()) < stopAfter);
    return { ...got, bytes: Buffer.concat(pieces) };
  };

  it.each([
    ['as written', packed],
    ['with bytes after the compressed data', concatBytes(packed, new Uint8Array(64).fill(7))],
  ] as const)('unpacks a member %s', async (_, compressed) => {
    const got = await inflate(compressed);
    expect(got).toMatchObject({ ended: true, out: text.length });
    expect(got.bytes.equals(Buffer.from(text))).toBe(true);
  });

  it.each([
    ['cut short', packed.subarray(0, packed.length >> 1)],
    ['garbage', new Uint8Array(4096).fill(0xff)],
  ] as const)('ends a member %s with less than the whole, for the reader\'s size check to refuse', async (_, compressed) => {
    const got = await inflate(compressed);
    expect(got.ended).toBe(true);
    expect(got.bytes.length).toBeLessThan(text.length);
    expect(await refusal(xlsxFromParts('', { extra: [{ name: 'xl/worksheets/sheet1.xml', data: '', packed: compressed, declaredSize: text.length }] }))).toMatch(
      /sheet1\.xml does not unpack to the size the archive declares/,
    );
  });

  it('lets each piece go once the reader has taken it, and the member still unpacks whole', async () => {
    // Where the platform cannot move a buffer (older engines), a stand-in that empties it as moving does.
    const proto = ArrayBuffer.prototype as ArrayBuffer & { transfer?: (length: number) => ArrayBuffer };
    const own = Object.getOwnPropertyDescriptor(proto, 'transfer');
    if (!own) Object.defineProperty(proto, 'transfer', { configurable: true, value(this: ArrayBuffer) { structuredClone(this, { transfer: [this] }); return new ArrayBuffer(0); } });
    try {
      const taken: Uint8Array[] = [];
      const copies: Uint8Array[] = [];
      const got = await inflateByPlatform(packed, (p) => {
        copies.push(p.slice());
        taken.push(p);
        return true;
      });
      expect(got).toMatchObject({ ended: true, out: text.length });
      expect(Buffer.concat(copies).equals(Buffer.from(text))).toBe(true);
      expect(taken.length).toBeGreaterThan(0);
      expect(taken.every((p) => p.buffer.byteLength === 0)).toBe(true);
    } finally {
      if (!own) delete proto.transfer;
    }
  });

  it('stops when the reader says so', async () => {
    const got = await inflate(packed, 1);
    expect(got.ended).toBe(false);
    expect(got.bytes.length).toBeLessThan(text.length);
  });

  it('reads the whole member where the platform\'s inflater fails and drops what it unpacked last, as WebKit\'s does on bytes after the deflate data', async () => {
    const rows = Array.from({ length: 20_000 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>${i}</v></c></row>`).join('');
    const sheet = new TextEncoder().encode(`<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${rows}</sheetData></worksheet>`);
    // The platform's inflater, but each member's last piece of output is dropped and the stream fails at its end.
    const real = globalThis.DecompressionStream;
    class Lossy {
      readable: ReadableStream<Uint8Array>;
      writable: WritableStream<Uint8Array>;
      constructor() {
        const inner = new real('deflate-raw') as unknown as ReadableWritablePair<Uint8Array, Uint8Array>;
        let held: Uint8Array | null = null;
        const dropLast = new TransformStream<Uint8Array, Uint8Array>({
          transform(chunk, c) {
            if (held) c.enqueue(held);
            held = chunk;
          },
          flush(c) {
            c.error(new TypeError('Junk found after end of compressed data.'));
          },
        });
        this.writable = inner.writable;
        this.readable = inner.readable.pipeThrough(dropLast);
      }
    }
    const bytes = xlsxFromParts('', { extra: [{ name: 'xl/worksheets/sheet1.xml', data: sheet, trailing: new Uint8Array(64).fill(7) }] });
    const expected = await readWithInflater(bytes, 'fflate');
    expect('rows' in expected && expected.rows.length).toBe(20_000);
    globalThis.DecompressionStream = Lossy as unknown as typeof DecompressionStream;
    try {
      expect(await readWithInflater(bytes, 'platform')).toEqual(expected);
    } finally {
      globalThis.DecompressionStream = real;
    }
  });
});

/** The sheet as read with one inflater named (the general reader where the WebAssembly reader leaves it), or its refusal. */
function readWithInflater(bytes: ArrayBuffer, inflater: Inflater): Promise<ReadOutcome> {
  return readOutcome(async () => {
    const assembler = new SheetAssembler(false);
    try {
      const range = await readWithNativeReader(new Uint8Array(bytes.slice(0)), { shared: (s) => assembler.setShared(s), batch: (b) => assembler.addBatch(b) }, inflater);
      if (range === LEAVE_TO_GENERAL_READER) return parseExcelFromBuffer(bytes.slice(0));
      return range === NO_SHEET ? { headers: [], fullSheet: [], records: [] } : await assembler.finishSheet(range);
    } catch (err) {
      throw new Error(readerFailureText((err as Error).message));
    }
  });
}

describe('edge and damaged archives on both inflaters', () => {
  // The window reads with the platform's inflater, Node with fflate: for the
  // same bytes the same rows or the same refusal, and a damaged member never
  // gives fewer rows: its listed size and CRC-32 are checked.
  it.each(EDGE_ARCHIVES.map((c) => [c.label, c] as const))('%s', async (_label, c) => {
    const bytes = c.bytes();
    const [platform, fflate, worker] = await Promise.all([
      readWithInflater(bytes, 'platform'),
      readWithInflater(bytes, 'fflate'),
      readOutcome(() => parseExcelInWorker(bytes.slice(0))),
    ]);
    expect(platform).toEqual(fflate);
    expect(worker).toEqual(fflate);
    if (c.outcome instanceof RegExp) {
      expect('refused' in fflate ? fflate.refused : 'read without complaint').toMatch(c.outcome);
    } else {
      expect('headers' in fflate && fflate.headers).toEqual(c.outcome.headers);
      expect('rows' in fflate && fflate.rows.length).toBe(c.outcome.records === 0 ? 0 : c.outcome.records + 1);
    }
  }, 30_000);
});

function concatBytes(a: Uint8Array, b: Uint8Array): Uint8Array {
  const out = new Uint8Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
}

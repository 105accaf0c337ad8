// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as XLSX from '@e965/xlsx';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  buildPdf,
  csvBlob,
  csvEscapeCell,
  downloadCSV,
  pdfText,
  downloadJSON,
  excelColumnWidths,
  fileSafeName,
  exportExcel,
  exportPDF,
  neutraliseFormula,
} from './exportUtils';
import { classNames } from './classNames';
import { formatDuration } from './dateUtils';

interface Captured {
  blob: Blob;
  fileName: string;
}

let captured: Captured[] = [];
let revoked: string[] = [];

beforeEach(() => {
  captured = [];
  revoked = [];
  const blobs = new Map<string, Blob>();
  let n = 0;
  URL.createObjectURL = vi.fn((b: Blob) => {
    const url = `blob:test/${n++}`;
    blobs.set(url, b);
    return url;
  }) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn((u: string) => {
    revoked.push(u);
  });
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    captured.push({ blob: blobs.get(this.href)!, fileName: this.download });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

async function bytesOf(b: Blob): Promise<Uint8Array> {
  return new Uint8Array(await b.arrayBuffer());
}

/** Every zip entry header of a workbook names deflate (8), not store (0). */
function expectDeflated(bytes: Uint8Array): void {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let entries = 0;
  for (let i = 0; i + 30 <= bytes.length; i++) {
    if (view.getUint32(i, true) !== 0x04034b50) continue;
    expect(view.getUint16(i + 8, true)).toBe(8);
    entries++;
  }
  expect(entries).toBeGreaterThan(3);
}

describe('formatDuration', () => {
  it.each([
    [3661, '1h 1m 1s'],
    [60, '1m 0s'],
    [3600, '1h 0s'],
    [3599.6, '1h 0s'],
    [59.4, '59s'],
    [59.5, '1m 0s'],
    [0, '0s'],
    [0.4, '0s'],
    [-1, '0s'],
    [NaN, '0s'],
    ['12', '0s'],
    [Infinity, '0s'],
    [90061, '25h 1m 1s'],
  ])('%s -> %s', (input, expected) => {
    expect(formatDuration(input)).toBe(expected);
  });
});

describe('fileSafeName', () => {
  it.each([
    ['LAC/Cell Data', 'LAC_Cell_Data'],
    ['+8801711-223344', '_8801711_223344'],
    ['../../etc', '______etc'],
    ['a b\tc', 'a_b_c'],
  ])('%s -> %s', (text, safe) => {
    expect(fileSafeName(text)).toBe(safe);
  });
});

describe('classNames', () => {
  it('joins only the non-empty parts', () => {
    expect(classNames('a', null, false, '', undefined, 'b', 0, 'c d')).toBe('a b c d');
    expect(classNames()).toBe('');
  });
});

describe('csvEscapeCell', () => {
  it.each<[unknown, string]>([
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [-5, '-5'],
    [true, 'true'],
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['line\nbreak', '"line\nbreak"'],
    ['cr\rhere', '"cr\rhere"'],
    // formula neutralisation
    ['=SUM(A1:A2)', "'=SUM(A1:A2)"],
    ['@cmd', "'@cmd"],
    ['+cmd', "'+cmd"],
    ['-cmd', "'-cmd"],
    ['\tx', "'\tx"],
    ['\rx', '"\'\rx"'],
    ['=1,2', '"\'=1,2"'],
    ['+8801711234567', '+8801711234567'],
    ['-5', '-5'],
    ['a=b', 'a=b'],
    // a sign is left alone only before a whole number or phone number
    ['-0.5', '-0.5'],
    ['-.5', '-.5'],
    ['+3.25e2', '+3.25e2'],
    ['+880 1711-234567', '+880 1711-234567'],
    ['+1 (555) 123.4567', '+1 (555) 123.4567'],
    ["-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"],
    ['+1+HYPERLINK("http://x.example")', '"\'+1+HYPERLINK(""http://x.example"")"'],
    ['-1+1', "'-1+1"],
    ['+1e5+A1', "'+1e5+A1"],
    ['-', "'-"],
    ['+ ', "'+ "],
    ['=1+1', "'=1+1"],
    ['@x', "'@x"],
    ['01711-234567', '01711-234567'],
  ])('%j -> %j', (input, expected) => {
    expect(csvEscapeCell(input)).toBe(expected);
  });

  it('leaves non-text values alone', () => {
    expect(neutraliseFormula('')).toBe('');
    expect(csvEscapeCell(-0.5)).toBe('-0.5');
  });
});

describe('downloadCSV', () => {
  it('writes the UTF-8 byte-order mark, then exact UTF-8 bytes with CR LF after every line', async () => {
    downloadCSV('calls', [['01711', 'বাংলা', 0, null], ['a"b', 'x,y', '=HYPERLINK("x")', 3.5]], ['Number', 'Text', 'Zero', 'Empty']);
    expect(captured).toHaveLength(1);
    expect(captured[0].fileName).toBe('calls');
    expect(captured[0].blob.type).toBe('text/csv;charset=utf-8;');
    const expected =
      'Number,Text,Zero,Empty\r\n' +
      '01711,বাংলা,0,\r\n' +
      '"a""b","x,y","\'=HYPERLINK(""x"")",3.5\r\n';
    expect(Array.from(await bytesOf(captured[0].blob))).toEqual([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(expected)]);
    expect(revoked).toEqual(['blob:test/0']);
    expect(document.querySelectorAll('a').length).toBe(0);
  });

  it('without headers writes only the rows; empty headers are no headers', async () => {
    downloadCSV('a.csv', [['x']], []);
    expect(await captured[0].blob.text()).toBe('x\r\n');
  });
});

describe('CSV writers', () => {
  it('every CSV download of the interface is made by csvBlob, so each starts with the byte-order mark', () => {
    // A CSV blob typed anywhere else would be written without the mark.
    const root = join(__dirname, '..');
    const offenders: string[] = [];
    const walk = (dir: string) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) {
          if (!['node_modules', 'dist', 'e2e', 'generated', 'test-results'].includes(entry.name)) walk(path);
        } else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && path !== join(__dirname, 'exportUtils.ts')) {
          if (/type:\s*['"`]text\/csv/.test(readFileSync(path, 'utf8'))) offenders.push(path.slice(root.length + 1));
        }
      }
    };
    walk(root);
    expect(offenders).toEqual([]);
  });

  it('csvBlob takes a text or pieces of one', async () => {
    for (const blob of [csvBlob('a,😀\r\n'), csvBlob(['a,', new Blob(['😀\r\n'])])]) {
      expect(blob.type).toBe('text/csv;charset=utf-8;');
      expect(Array.from(await bytesOf(blob))).toEqual([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('a,😀\r\n')]);
    }
  });
});

describe('downloadJSON', () => {
  it('indents by two spaces', async () => {
    downloadJSON('d.json', { a: [1] });
    expect(captured[0].blob.type).toBe('application/json;charset=utf-8;');
    expect(await captured[0].blob.text()).toBe('{\n  "a": [\n    1\n  ]\n}');
  });
});

describe('exportExcel', () => {
  it('writes typed cells to Sheet1 and reads back', async () => {
    await exportExcel('report', [['01711234567', 42, '=1+2', '+8801711234567', null]], ['Number', 'Count', 'Note', 'Phone', 'Empty']);
    expect(captured[0].fileName).toBe('report.xlsx');
    const book = XLSX.read(await bytesOf(captured[0].blob), { type: 'array', cellStyles: true });
    expect(book.SheetNames).toEqual(['Sheet1']);
    const sheet = book.Sheets.Sheet1;
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toEqual([
      ['Number', 'Count', 'Note', 'Phone', 'Empty'],
      ['01711234567', 42, '=1+2', '+8801711234567'],
    ]);
    expect(sheet.B2.t).toBe('n');
    expect(sheet.C2.f).toBeUndefined();
    expect(sheet['!cols']?.map((c) => c.wch)).toEqual([13, 7, 6, 16, 7]);
  });

  it('reads back texts unchanged as text cells and numbers as number cells, compressed', async () => {
    const cells: [unknown, 's' | 'n', unknown][] = [
      // texts, formula-like ones included: a text cell never runs
      ['=1+1', 's', '=1+1'],
      ["-2+3+cmd|' /C calc'!A0", 's', "-2+3+cmd|' /C calc'!A0"],
      ['+1+HYPERLINK("http://x.example")', 's', '+1+HYPERLINK("http://x.example")'],
      ['@x', 's', '@x'],
      ["'quoted", 's', "'quoted"],
      // identifiers that look numeric stay texts
      ['01711234567', 's', '01711234567'],
      ['8801711234567', 's', '8801711234567'],
      ['+8801711234567', 's', '+8801711234567'],
      ['356938035643809', 's', '356938035643809'],
      ['1.50', 's', '1.50'],
      ['N/A', 's', 'N/A'],
      // numbers, also when a view hands them over as text (durations, counts)
      ['120', 'n', 120],
      ['-5', 'n', -5],
      ['3.25', 'n', 3.25],
      ['0', 'n', 0],
      [42, 'n', 42],
      [-0.5, 'n', -0.5],
    ];
    await exportExcel('cells', [cells.map((c) => c[0])]);
    const bytes = await bytesOf(captured[0].blob);
    expectDeflated(bytes);
    const sheet = XLSX.read(bytes, { type: 'array' }).Sheets.Sheet1;
    cells.forEach(([input, type, value], i) => {
      const cell = sheet[XLSX.utils.encode_cell({ r: 0, c: i })];
      expect({ input, t: cell.t, v: cell.v, f: cell.f }).toEqual({ input, t: type, v: value, f: undefined });
    });
  });

  it('writes record times as date cells in local wall-clock time and line breaks as wrapped LF breaks', async () => {
    // 23:31:48 local on 11 March 2026 (a day of daylight saving time in New York), with milliseconds the grid does not show
    const when = new Date(2026, 2, 11, 23, 31, 48, 700);
    await exportExcel('times', [[when, 'Road 5\r\nMirpur\r\nDhaka', 'one\ntwo', '01711234567', '120', 'plain']], ['Time', 'Address', 'Note', 'Number', 'Duration', 'Text']);
    const bytes = await bytesOf(captured[0].blob);
    expectDeflated(bytes);
    const book = XLSX.read(bytes, { type: 'array', cellNF: true });
    const sheet = book.Sheets.Sheet1;
    expect({ t: sheet.A2.t, z: sheet.A2.z, w: sheet.A2.w }).toEqual({ t: 'n', z: 'dd/mm/yyyy hh:mm:ss', w: '11/03/2026 23:31:48' });
    expect(XLSX.SSF.parse_date_code(sheet.A2.v)).toMatchObject({ y: 2026, m: 3, d: 11, H: 23, M: 31, S: 48 });
    expect([sheet.B2.v, sheet.C2.v]).toEqual(['Road 5\nMirpur\nDhaka', 'one\ntwo']);
    expect([sheet.D2.t, sheet.E2.t, sheet.F2.t]).toEqual(['s', 'n', 's']);
    // The cell format of each line-break cell wraps; the others do not.
    const archive = XLSX.CFB.read(bytes, { type: 'array' });
    const part = (path: string) => new TextDecoder().decode(XLSX.CFB.find(archive, path)!.content as Uint8Array);
    const xfs = /<cellXfs[^>]*>(.*)<\/cellXfs>/s.exec(part('/xl/styles.xml'))![1].match(/<xf [^>]*?(\/>|>.*?<\/xf>)/gs)!;
    const wraps = (ref: string) => {
      const s = /s="(\d+)"/.exec(new RegExp(`<c r="${ref}"[^>]*>`).exec(part('/xl/worksheets/sheet1.xml'))![0])?.[1];
      return /wrapText="1"/.test(xfs[Number(s ?? 0)]);
    };
    expect(['A2', 'B2', 'C2', 'D2', 'F2'].map(wraps)).toEqual([false, true, true, false, false]);
    // The date format is numbered as a workbook's own (164 and on): below that
    // an id is a built-in, which LibreOffice shows as m/d/yyyy whatever code is listed.
    const dateXf = xfs[Number(/s="(\d+)"/.exec(/<c r="A2"[^>]*>/.exec(part('/xl/worksheets/sheet1.xml'))![0])![1])];
    const formatId = Number(/numFmtId="(\d+)"/.exec(dateXf)![1]);
    expect(formatId).toBeGreaterThanOrEqual(164);
    expect(part('/xl/styles.xml')).toContain(`<numFmt numFmtId="${formatId}" formatCode="dd/mm/yyyy hh:mm:ss"/>`);
    // CSV writes the same time as the grid shows it.
    downloadCSV('times.csv', [[when]]);
    expect(await captured[1].blob.text()).toBe('11/03/2026 23:31:48\r\n');
  });

  it('keeps the name when it already ends with .xlsx', async () => {
    await exportExcel('x.xlsx', [[1]]);
    expect(captured[0].fileName).toBe('x.xlsx');
  });

  it('sizes columns from the first row without headers, capped at 50; a text with line breaks by its longest line', () => {
    expect(excelColumnWidths([['ab', 0, 'x'.repeat(80)], ['abcd', 'zz', '']])).toEqual([6, 4, 50]);
    expect(excelColumnWidths([['Road 5\r\nMirpur-10\r\nDhaka', new Date(2026, 0, 5)]])).toEqual([11, 21]);
  });

  it('falls back to CSV when building fails', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    // A cell that fails to turn into text once makes the workbook writer throw.
    let calls = 0;
    const flaky = { toString: () => { if (calls++ === 0) throw new Error('boom'); return 'ok'; } };
    await exportExcel('broken', [[flaky as unknown as string]], ['H']);
    expect(err).toHaveBeenCalledWith('Error exporting to Excel:', expect.anything());
    expect(captured).toHaveLength(1);
    expect(captured[0].fileName).toBe('broken.csv');
    expect(await captured[0].blob.text()).toBe('H\r\nok\r\n');
  });
});

describe('exportPDF', () => {
  type Doc = Awaited<ReturnType<typeof buildPdf>>;
  const pageTexts = (doc: Doc) =>
    (doc.internal as unknown as { pages: string[][] }).pages
      .slice(1)
      .map((ops) => [...ops.join('\n').matchAll(/\((.*?)\) Tj/g)].map((m) => m[1]));
  const when = new Date(2026, 2, 7, 9, 5);

  it('repeats the header, the title, the date and "Page i of n" on every page and keeps every row once', async () => {
    const rows = Array.from({ length: 120 }, (_, i) => [`r${i}`, i, 'x']);
    const doc = await buildPdf(rows, ['Name', 'Index', 'Note'], 'Calls', { exportedAt: when });
    const pages = pageTexts(doc);
    expect(pages.length).toBeGreaterThan(1);
    pages.forEach((texts, p) => {
      expect(texts.slice(0, 3)).toEqual(['Name', 'Index', 'Note']);
      expect(texts).toContain('Calls');
      expect(texts).toContain('Exported 07/03/2026 09:05');
      expect(texts).toContain(`Page ${p + 1} of ${pages.length}`);
    });
    const names = pages.flat().filter((t) => /^r\d+$/.test(t));
    expect(names).toEqual(rows.map((r) => r[0]));
  });

  it('lays the rows out the same whether built in one piece or in small slices', async () => {
    const rows = Array.from({ length: 150 }, (_, i) => [`row ${i}`, 'a '.repeat(i % 7 ? 3 : 40), i]);
    const progress: number[] = [];
    const whole = await buildPdf(rows, ['A', 'B', 'C'], 'T', { exportedAt: when });
    const sliced = await buildPdf(rows, ['A', 'B', 'C'], 'T', { exportedAt: when, sliceRows: 13, onProgress: (p) => progress.push(p.done) });
    expect(pageTexts(sliced)).toEqual(pageTexts(whole));
    expect(progress.at(-1)).toBe(150);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
  });

  it.each([
    [3, 'portrait', 9],
    [14, 'landscape', 7],
    [20, 'landscape', 6],
  ] as const)('%i columns: %s pages, %i pt text', async (n, orientation, size) => {
    const headers = Array.from({ length: n }, (_, j) => `Column ${j}`);
    const doc = await buildPdf([headers.map((_, j) => `value ${j}`)], headers, undefined, { exportedAt: when });
    const { width, height } = { width: doc.internal.pageSize.getWidth(), height: doc.internal.pageSize.getHeight() };
    expect(width > height ? 'landscape' : 'portrait').toBe(orientation);
    const ops = (doc.internal as unknown as { pages: string[][] }).pages[1].join('\n');
    expect(ops).toContain(`/F1 ${size} Tf`);
  });

  it.each([
    ['📞 call 🎉 done', '[U+1F4DE] call [U+1F389] done'],
    ['family 👨‍👩‍👧 ❤️ flag 🇧🇩', 'family [U+1F468 U+1F469 U+1F467] [U+2764] flag [U+1F1E7 U+1F1E9]'],
    ['Привет мир', '[U+041F][U+0440][U+0438][U+0432][U+0435][U+0442] [U+043C][U+0438][U+0440]'],
    ['Café – “€5” …', 'Café – “€5” …'],
    ['র‍্যাব ঢাকা 😀', 'র‍্যাব ঢাকা [U+1F600]'],
    // The Bengali full stop is the Devanagari danda, which the Bengali face draws.
    ['অর্থ পাচারের সন্দেহ। শেষ॥', 'অর্থ পাচারের সন্দেহ। শেষ॥'],
  ])('pdfText prints %j as %j', (text, printed) => {
    expect(pdfText(text)).toBe(printed);
    expect(pdfText(printed)).toBe(printed);
  });

  it('prints emoji in cells, headers and the title as their placeholders, never as garbage', async () => {
    const doc = await buildPdf([['📞 call 🎉 done', 'plain']], ['Note 🎉', 'Text'], 'Calls 📞', { exportedAt: when });
    const texts = pageTexts(doc).flat();
    expect(texts).toEqual(expect.arrayContaining(['[U+1F4DE] call [U+1F389] done', 'Note [U+1F389]', 'Calls [U+1F4DE]']));
    // Every byte of the page's text is one Helvetica draws.
    expect(texts.join('')).toMatch(/^[\x20-\x7e\xa0-\xff]*$/);
  });

  it('never breaks an IMEI, IMSI or phone number across lines, however many columns the table has', async () => {
    // Sixteen columns of short texts: shared out in proportion, the IMEI column was narrower than an IMEI.
    const headers = ['START DTTIME', 'PROVIDER NAME', 'APARTY', 'BPARTY', 'CALL DURATION', 'USAGE TYPE', 'NETWORK TYPE', 'MCCSTARTA',
      'MNCSTARTA', 'LACSTARTA', 'CISTARTA', 'IMEI', 'IMSI', 'ADDRESS', 'SOURCE FILE', 'EXTRA IMEI'];
    const imei = (i: number) => String(356938035643809 + i * 7919);
    const rows = Array.from({ length: 300 }, (_, i) => [
      '08/03/2026 20:38:46', 'Grameenphone', `88017110${String(i).padStart(5, '0')}`, `88018120${String(i).padStart(5, '0')}`, '125', 'MOC', '4G',
      '470', '01', '50100', '51521283', imei(i), String(470011234567890 + i), '08/03/2026 20:38:46',
      '09/03/2026 01:02:03', `IMEI ${imei(i + 1000)} and ${imei(i + 2000)}`,
    ]);
    const doc = await buildPdf(rows, headers, 'CDR Data Export', { exportedAt: when });
    const texts = pageTexts(doc).flat();
    for (const r of rows) {
      for (const id of [r[2], r[3], r[11], r[12], imei(rows.indexOf(r) + 1000)]) expect(texts.some((t) => t.includes(id)), id).toBe(true);
    }
  });

  it('wraps a long cell inside its column, writes zero, leaves null empty and cuts a huge cell', async () => {
    const long = 'Hazipur Bus Stand, Ward No. 5, Dhaka North City Corporation, Dhaka';
    const doc = await buildPdf([[long, 0, null, 'Q'.repeat(1000)]], ['Address', 'N', 'Empty', 'Huge'], undefined, { exportedAt: when });
    const texts = pageTexts(doc).flat();
    expect(texts).toContain('0');
    expect(texts.join(' ')).toContain('Hazipur');
    expect(texts.filter((t) => t.startsWith('Hazipur')).every((t) => t.length < long.length)).toBe(true);
    expect(texts.join('').split('Q').length - 1).toBe(400);
  });

  it('stops between slices when cancelled and downloads nothing', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const controller = new AbortController();
    const rows = Array.from({ length: 400 }, (_, i) => [i]);
    const seen: number[] = [];
    await exportPDF('big', rows, ['N'], 'T', {
      sliceRows: 50,
      signal: controller.signal,
      onProgress: (p) => {
        seen.push(p.done);
        if (p.done >= 100) controller.abort();
      },
    });
    expect(seen.at(-1)!).toBeLessThan(400);
    expect(captured).toHaveLength(0);
    expect(alert).not.toHaveBeenCalled();
    expect(err).not.toHaveBeenCalled();
  });

  it('downloads under a name ending in .pdf', async () => {
    await exportPDF('table', [['a']], ['H'], 'T');
    expect(captured[0].fileName).toBe('table.pdf');
    const head = new TextDecoder().decode((await bytesOf(captured[0].blob)).slice(0, 5));
    expect(head).toBe('%PDF-');
  });

  it('reports a failure with the alert', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    // jsdom has no canvas, so Bengali text cannot be drawn here.
    await exportPDF('bn', [['বাংলা']]);
    expect(err).toHaveBeenCalledWith('Error exporting to PDF:', expect.anything());
    expect(alert).toHaveBeenCalledWith('Error generating PDF. Please try CSV or Excel export instead.');
    expect(captured).toHaveLength(0);
  });
});

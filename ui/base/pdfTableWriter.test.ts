import { describe, expect, it } from 'vitest';
import { jsPDF } from 'jspdf';
import { PdfGridWriter, winAnsiText } from './pdfTableWriter';

describe('PDF grid writer', () => {
  it.each([
    ['plain ASCII', 'Grameenphone 01711', 'Grameenphone 01711'],
    ['Latin-1 kept', 'café Ñ', 'café Ñ'],
    ['WinAnsi punctuation', 'a – b “c” €5 …', 'a \x96 b \x93c\x94 \x805 \x85'],
    ['a tab is a blank, other controls go, line breaks stay', 'a\tb\u0001c\nd', 'a bc\nd'],
    ['characters the font lacks', '日本 😀 x', '?? ? x'],
  ])('%s', (_label, text, bytes) => {
    expect(winAnsiText(text)).toBe(bytes);
  });

  it('wraps at blanks, inside a word only when it alone is too wide and no identifier, and every line fits', () => {
    const doc = new jsPDF({ unit: 'mm', format: 'a4' });
    const writer = new PdfGridWriter(doc, { widths: [30], fontSize: 9, top: 20, bottom: 10, left: 10, padding: 1 });
    const fits = (line: string) => (doc.getStringUnitWidth(line) * 9) / doc.internal.scaleFactor <= 20.01;
    const words = writer.wrap('Hazipur Bus Stand, Ward No. 5, Dhaka North City Corporation', 20, false);
    expect(words.join(' ')).toBe('Hazipur Bus Stand, Ward No. 5, Dhaka North City Corporation');
    expect(words.length).toBeGreaterThan(2);
    doc.setFont('helvetica', 'normal');
    expect(words.every(fits)).toBe(true);
    const long = writer.wrap('Hazipur_Bus_Stand_Ward_No_5_Dhaka_North_City_Corporation', 20, false);
    expect(long.join('')).toBe('Hazipur_Bus_Stand_Ward_No_5_Dhaka_North_City_Corporation');
    expect(long.length).toBeGreaterThan(1);
    expect(long.every(fits)).toBe(true);
    // An identifier is never broken, even where it is wider than the cell: a search must find it.
    expect(writer.wrap('IMEI 8801711223344880171122334488017112233448801711223344 seen', 20, false)).toEqual([
      'IMEI', '8801711223344880171122334488017112233448801711223344', 'seen',
    ]);
    expect(writer.wrap('one\ntwo', 20, false)).toEqual(['one', 'two']);
  });

  it('escapes brackets and backslashes and starts a page with the header when one is full', () => {
    const doc = new jsPDF({ unit: 'mm', format: 'a4' });
    const writer = new PdfGridWriter(doc, { widths: [60, 60], fontSize: 9, top: 20, bottom: 10, left: 10, padding: 1, head: ['Name', 'Note'] });
    writer.add(Array.from({ length: 100 }, (_, i) => [`r${i}`, i === 0 ? 'a (b) \\ c' : 'x']));
    const pages = (doc.internal as unknown as { pages: string[][] }).pages.slice(1).map((p) => p.join('\n'));
    expect(pages.length).toBeGreaterThan(1);
    expect(pages[0]).toContain('(a \\(b\\) \\\\ c) Tj');
    for (const page of pages) expect(page.indexOf('(Name) Tj')).toBeLessThan(page.search(/\(r\d+\) Tj/));
    const rows = pages.flatMap((p) => [...p.matchAll(/\((r\d+)\) Tj/g)].map((m) => m[1]));
    expect(rows).toEqual(Array.from({ length: 100 }, (_, i) => `r${i}`));
  });
});

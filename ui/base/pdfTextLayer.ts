// The text under shaped Bengali in a PDF. Bengali is drawn as an image (jsPDF
// cannot shape it), so the same text is written again, invisible, over the
// image: Bengali runs in an embedded Noto Sans Bengali, the other runs in
// Helvetica (the Bengali face has no Latin letters), each run placed and
// stretched to where the image shows it. Search, copy and pdftotext then give
// the line as written, in reading order; the visible page is unchanged.
import type { jsPDF as JsPdf } from 'jspdf';

// Copied from the installed fonts at build time (scripts/gen-pdf-font).
const FONT_URL = new URL('./generated/NotoSansBengali-Regular.ttf', import.meta.url);
const FONT_FILE = 'NotoSansBengali-Regular.ttf';
const FONT_NAME = 'NotoSansBengaliText';

let loading: Promise<boolean> | undefined;
// The face as a binary string, as jsPDF's file store takes it.
let face: string | null = null;

function isTrueType(b: Uint8Array): boolean {
  return b.length > 12 && b[0] === 0 && b[1] === 1 && b[2] === 0 && b[3] === 0;
}

/**
 * Loads the face once. False when it cannot be had (the PDF is then written
 * with its images only, as before, and the failure is logged).
 */
export function loadPdfTextFont(): Promise<boolean> {
  loading ??= (async () => {
    try {
      const answer = await fetch(FONT_URL);
      if (!answer.ok) throw new Error(`answer ${answer.status}`);
      const bytes = new Uint8Array(await answer.arrayBuffer());
      // A missing asset is answered with the interface's page.
      if (!isTrueType(bytes)) throw new Error('the answer is not a TrueType font');
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x2000) text += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
      face = text;
      return true;
    } catch (err) {
      console.error('The PDF text font could not be loaded; Bengali text is written as images only:', err);
      loading = undefined;
      return false;
    }
  })();
  return loading;
}

/** Bengali letters, signs and digits, the dandas and the joiners: what the Bengali face writes. */
function isBengaliCode(c: number): boolean {
  return (c >= 0x0980 && c <= 0x09ff) || c === 0x0964 || c === 0x0965 || c === 0x200c || c === 0x200d;
}

export interface ScriptRun {
  text: string;
  /** Index of the run's first code unit in the line. */
  start: number;
  bengali: boolean;
}

/**
 * The line cut where it changes between Bengali and other text. A blank
 * belongs to the run it follows (a line's leading blanks to the first run),
 * so a Bengali phrase of several words stays one run.
 */
export function scriptRuns(text: string): ScriptRun[] {
  const runs: ScriptRun[] = [];
  let current: ScriptRun | undefined;
  let leading = '';
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === ' ') {
      if (current) current.text += ch;
      else leading += ch;
      continue;
    }
    const bengali = isBengaliCode(text.charCodeAt(i));
    if (!current || current.bengali !== bengali) {
      current = { text: leading + ch, start: current ? i : i - leading.length, bengali };
      leading = '';
      runs.push(current);
    } else {
      current.text += ch;
    }
  }
  return runs;
}

/** A run laid out: its left edge and width in mm from the line's start, at full size. */
export interface PlacedRun extends ScriptRun {
  x: number;
  width: number;
}

/** The runs of a line with the offsets and widths `measure` (mm of a text as shaped) gives them. */
export function placeRuns(text: string, measure: (text: string) => number): PlacedRun[] {
  return scriptRuns(text).map((run) => ({ ...run, x: run.start === 0 ? 0 : measure(text.slice(0, run.start)), width: measure(run.text) }));
}

const withFace = new WeakSet<JsPdf>();

// Characters beyond Latin-1 that Helvetica writes (WinAnsi): one other
// character would make jsPDF write the whole run as two-byte codes, which
// Helvetica reads as noise.
const WIN_ANSI_EXTRA = new Set([
  338, 339, 352, 353, 376, 381, 382, 402, 710, 732, 8211, 8212, 8216, 8217, 8218, 8220, 8221, 8222, 8224, 8225, 8226, 8230, 8240,
  8249, 8250, 8364, 8482,
]);
const helveticaWrites = (c: string) => {
  const code = c.codePointAt(0)!;
  return code <= 0xff || WIN_ANSI_EXTRA.has(code);
};

type FontMetadata = { characterToGlyph(code: number): number };

/**
 * Writes the runs invisibly with their baseline at (x, y) mm, each stretched
 * to its measured width, all scaled by `scale` (a narrowed cell). Nothing is
 * written when the face is not loaded. The document's font, size and text
 * state are as they were afterwards.
 */
export function writeTextLayer(doc: JsPdf, runs: readonly PlacedRun[], x: number, y: number, sizePt: number, bold: boolean, scale = 1): void {
  if (face === null || runs.length === 0) return;
  if (!withFace.has(doc)) {
    doc.addFileToVFS(FONT_FILE, face);
    doc.addFont(FONT_FILE, FONT_NAME, 'normal', 'Identity-H');
    withFace.add(doc);
  }
  const before = doc.getFont();
  const size = doc.getFontSize();
  // The stretch (Tz) and the rendering mode (Tr) are graphics state: kept inside q ... Q.
  doc.saveGraphicsState();
  try {
    doc.setFontSize(sizePt * scale);
    for (const run of runs) {
      let text = run.text;
      if (run.bengali) {
        doc.setFont(FONT_NAME, 'normal');
        // jsPDF ends the text at a character the face has no glyph for.
        const meta = (doc.getFont() as unknown as { metadata: FontMetadata }).metadata;
        text = Array.from(text).filter((c) => meta.characterToGlyph(c.codePointAt(0)!) !== 0).join('');
      } else {
        doc.setFont('helvetica', bold ? 'bold' : 'normal');
        text = Array.from(text).filter(helveticaWrites).join('');
      }
      if (text.trim() === '') continue;
      const natural = doc.getTextWidth(text);
      const width = run.width * scale;
      const options: { renderingMode: 'invisible'; horizontalScale?: number } = { renderingMode: 'invisible' };
      if (natural > 0 && width > 0) options.horizontalScale = width / natural;
      doc.text(text, x + run.x * scale, y, options);
    }
  } finally {
    doc.restoreGraphicsState();
    doc.setFont(before.fontName, before.fontStyle);
    doc.setFontSize(size);
  }
}

// Delimited text: which separator a file uses, and how a field becomes a
// cell. Fields stay texts as written (the WebAssembly core splits them);
// only Excel's forced-text form is unwrapped.

const SEPARATORS: Record<number, string> = { 0x2c: ',', 0x09: '\t', 0x3b: ';', 0x7c: '|' };
const SEPARATOR_WEIGHTS: Record<number, number> = { 0x2c: 3, 0x09: 2, 0x3b: 1, 0x7c: 0 };

/** The separator of the text's opening (its first 1,024 characters): the most frequent outside quotes. */
export function guessSeparator(opening: string): string {
  const count: Record<number, number> = {};
  let inQuotes = false;
  for (let i = 0; i < opening.length; i++) {
    const cc = opening.charCodeAt(i);
    if (cc === 0x22) inQuotes = !inQuotes;
    else if (!inQuotes && cc in SEPARATORS) count[cc] = (count[cc] ?? 0) + 1;
  }
  let entries = Object.entries(count).map(([k, n]) => [n, Number(k)] as [number, number]);
  if (entries.length === 0) entries = Object.entries(SEPARATOR_WEIGHTS).map(([k, n]) => [n, Number(k)] as [number, number]);
  entries.sort((a, b) => a[0] - b[0] || SEPARATOR_WEIGHTS[a[1]] - SEPARATOR_WEIGHTS[b[1]]);
  return SEPARATORS[entries[entries.length - 1][1]] ?? ',';
}

/**
 * The separator and where the fields begin: a first line "sep=X" names the
 * separator and is skipped; otherwise it is guessed from the opening.
 */
export function delimitedLayout(text: string): { separator: string; skip: number } {
  if (text.slice(0, 4) === 'sep=') {
    if (text.charCodeAt(5) === 13 && text.charCodeAt(6) === 10) return { separator: text.charAt(4), skip: 7 };
    if (text.charCodeAt(5) === 13 || text.charCodeAt(5) === 10) return { separator: text.charAt(4), skip: 6 };
  }
  return { separator: guessSeparator(text.slice(0, 1024)), skip: 0 };
}

/**
 * Excel's forced-text field ="00123" as the text inside it, only when the
 * quoted text is the whole field (inner quotes doubled, as Excel writes
 * them); any other field unchanged: ="Hi" she said "ok" stays as written.
 */
export function forcedText(s: string): string {
  if (s.charCodeAt(0) !== 0x3d || s.charCodeAt(1) !== 0x22 || s.length < 3 || s.charCodeAt(s.length - 1) !== 0x22) return s;
  const inner = s.slice(2, -1);
  // Every quote inside must be one of a doubled pair; a lone one ends the quoted text early.
  for (let i = 0; i < inner.length; i++) {
    if (inner.charCodeAt(i) !== 0x22) continue;
    if (inner.charCodeAt(i + 1) !== 0x22) return s;
    i++;
  }
  return inner.replace(/""/g, '"');
}

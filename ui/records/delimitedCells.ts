// How a field of delimited text becomes a cell value: the rules the
// interface's previous reader applied (numbers with grouping, percent and
// parentheses; TRUE/FALSE; dates and times it recognises; everything else
// stays text), kept so that a .csv gives the same rows as before. The
// WebAssembly core splits the text into fields; these rules run beside it.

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

export function fuzzyNumber(s: string): number {
  let v = Number(s);
  if (!isNaN(v)) return isFinite(v) ? v : NaN;
  if (!/\d/.test(s)) return v;
  let wt = 1;
  let ss = s
    .replace(/([\d]),([\d])/g, '$1$2')
    .replace(/[$]/g, '')
    .replace(/[%]/g, () => {
      wt *= 100;
      return '';
    });
  if (!isNaN((v = Number(ss)))) return v / wt;
  ss = ss.replace(/[(]([^()]*)[)]/, (_m, inner: string) => {
    wt = -wt;
    return inner;
  });
  if (!isNaN((v = Number(ss)))) return v / wt;
  return v;
}

const FDRE1 = /^(0?\d|1[0-2])(?:|:([0-5]?\d)(?:|(\.\d+)(?:|:([0-5]?\d))|:([0-5]?\d)(|\.\d+)))\s+([ap])m?$/;
const FDRE2 = /^([01]?\d|2[0-3])(?:|:([0-5]?\d)(?:|(\.\d+)(?:|:([0-5]?\d))|:([0-5]?\d)(|\.\d+)))$/;
const FDISO = /^(\d+)-(\d+)-(\d+)[T ](\d+):(\d+)(:\d+)(\.\d+)?[Z]?$/;
const PDRE3 = /^(\d+)-(\d+)-(\d+)[T ](\d+):(\d+)(:\d+)?(\.\d+)?$/;
const UTC_APPEND_WORKS = new Date('6/9/69 00:00 UTC').valueOf() == -17798400000;
const LOWER_MONTHS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];

function localToUtc(local: Date): Date {
  return new Date(
    Date.UTC(local.getFullYear(), local.getMonth(), local.getDate(), local.getHours(), local.getMinutes(), local.getSeconds(), local.getMilliseconds()),
  );
}

function time1(M: RegExpMatchArray): Date {
  const pm = M[7] == 'p' ? 12 : 0;
  if (!M[2]) return new Date(Date.UTC(1899, 11, 31, (+M[1] % 12) + pm, 0, 0, 0));
  if (M[3]) {
    if (M[4]) return new Date(Date.UTC(1899, 11, 31, (+M[1] % 12) + pm, +M[2], +M[4], parseFloat(M[3]) * 1000));
    return new Date(Date.UTC(1899, 11, 31, pm, +M[1], +M[2], parseFloat(M[3]) * 1000));
  }
  if (M[5]) return new Date(Date.UTC(1899, 11, 31, (+M[1] % 12) + pm, +M[2], +M[5], M[6] ? parseFloat(M[6]) * 1000 : 0));
  return new Date(Date.UTC(1899, 11, 31, (+M[1] % 12) + pm, +M[2], 0, 0));
}

function time2(M: RegExpMatchArray): Date {
  if (!M[2]) return new Date(Date.UTC(1899, 11, 31, +M[1], 0, 0, 0));
  if (M[3]) {
    if (M[4]) return new Date(Date.UTC(1899, 11, 31, +M[1], +M[2], +M[4], parseFloat(M[3]) * 1000));
    return new Date(Date.UTC(1899, 11, 31, 0, +M[1], +M[2], parseFloat(M[3]) * 1000));
  }
  if (M[5]) return new Date(Date.UTC(1899, 11, 31, +M[1], +M[2], +M[5], M[6] ? parseFloat(M[6]) * 1000 : 0));
  return new Date(Date.UTC(1899, 11, 31, +M[1], +M[2], 0, 0));
}

export function fuzzyDate(s: string): Date {
  if (FDISO.test(s)) return s.indexOf('Z') == -1 ? localToUtc(new Date(s)) : new Date(s);
  let lower = s.toLowerCase();
  const lnos = lower.replace(/\s+/g, ' ').trim();
  let M = lnos.match(FDRE1);
  if (M) return time1(M);
  M = lnos.match(FDRE2);
  if (M) return time2(M);
  M = lnos.match(PDRE3);
  if (M)
    return new Date(
      Date.UTC(+M[1], +M[2] - 1, +M[3], +M[4], +M[5], (M[6] && parseInt(M[6].slice(1), 10)) || 0, (M[7] && parseInt((M[7] + '0000').slice(1, 4), 10)) || 0),
    );
  const o = new Date(UTC_APPEND_WORKS && s.indexOf('UTC') == -1 ? s + ' UTC' : s);
  const n = new Date(NaN);
  const y = (o as Date & { getYear(): number }).getYear(),
    d = o.getDate();
  if (isNaN(d)) return n;
  if (lower.match(/jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec/)) {
    lower = lower.replace(/[^a-z]/g, '').replace(/([^a-z]|^)[ap]m?([^a-z]|$)/, '');
    if (lower.length > 3 && LOWER_MONTHS.indexOf(lower) == -1) return n;
  } else if (lower.replace(/[ap]m?/, '').match(/[a-z]/)) return n;
  if (y < 0 || y > 8099 || s.match(/[^-0-9:,/\\ ]/)) return n;
  return o;
}

/** The value of one non-empty field. */
export function delimitedFieldValue(s: string): string | number | boolean | Date {
  if (s.trim().length === 0) return s;
  if (s.charCodeAt(0) === 0x3d) {
    if (s.charCodeAt(1) === 0x22 && s.charCodeAt(s.length - 1) === 0x22) return s.slice(2, -1).replace(/""/g, '"');
    return s;
  }
  if (s === 'TRUE') return true;
  if (s === 'FALSE') return false;
  const v = fuzzyNumber(s);
  if (!isNaN(v)) return v;
  const d = fuzzyDate(s);
  if (!isNaN(d.getDate())) return d;
  return s;
}

// Date reading and writing shared by every import and view.
//
// Operator files carry dates in many shapes. The reading below is written by
// hand on purpose: the desktop web view (JavaScriptCore) and the test browser
// (V8) read free-form date texts differently, and this is the hot path of
// every import, so it works on character codes without regular expressions.

const CH_SPACE = 32;
const CH_TAB = 9;
const CH_DASH = 45;
const CH_SLASH = 47;
const CH_COLON = 58;
const CH_DOT = 46;
const CH_COMMA = 44;
const CH_0 = 48;
const CH_9 = 57;
const CH_PLUS = 43;

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function isLeap(y: number): boolean {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

/** Whether day d of month m (1-12) of year y exists. */
export function dayExists(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const max = m === 2 && isLeap(y) ? 29 : DAYS_IN_MONTH[m - 1];
  return d <= max;
}

function isBlank(c: number): boolean {
  return c === CH_SPACE || c === CH_TAB || c === 10 || c === 13 || c === 160;
}

/** Reads s[start, end) as an unsigned decimal number; -1 when empty or not all digits. */
export function readUint(s: string, start: number, end: number): number {
  if (end <= start) return -1;
  let n = 0;
  for (let i = start; i < end; i++) {
    const c = s.charCodeAt(i);
    if (c < CH_0 || c > CH_9) return -1;
    n = n * 10 + (c - CH_0);
  }
  return n;
}

// Years below 100 must not be shifted into the 1900s by the Date constructor.
function makeLocal(y: number, mo: number, d: number, h: number, mi: number, s: number, ms: number): Date {
  if (y >= 100) return new Date(y, mo - 1, d, h, mi, s, ms);
  const date = new Date(2000, mo - 1, d, h, mi, s, ms);
  if (y !== 2000) date.setFullYear(y, mo - 1, d);
  return date;
}

function makeUtc(y: number, mo: number, d: number, h: number, mi: number, s: number, ms: number): Date {
  if (y >= 100) return new Date(Date.UTC(y, mo - 1, d, h, mi, s, ms));
  const date = new Date(Date.UTC(2000, mo - 1, d, h, mi, s, ms));
  if (y !== 2000) date.setUTCFullYear(y, mo - 1, d);
  return date;
}

// Scratch result of readTime: hours, minutes, seconds, milliseconds.
const timeOut = [0, 0, 0, 0];

/**
 * Reads "H:MM", "HH:MM" or "HH:MM:SS" (24-hour; an optional fraction after
 * the seconds is accepted) from s[start, end) into timeOut. False when the
 * text is not such a time.
 */
function readTime(s: string, start: number, end: number): boolean {
  const c1 = s.indexOf(':', start);
  if (c1 < 0 || c1 >= end) return false;
  const h = readUint(s, start, c1);
  if (h < 0 || c1 - start > 2 || h > 23) return false;
  let c2 = s.indexOf(':', c1 + 1);
  if (c2 >= end) c2 = -1;
  const minEnd = c2 < 0 ? end : c2;
  if (minEnd - (c1 + 1) !== 2) return false;
  const mi = readUint(s, c1 + 1, minEnd);
  if (mi < 0 || mi > 59) return false;
  let sec = 0;
  let ms = 0;
  if (c2 >= 0) {
    let dot = s.indexOf('.', c2 + 1);
    if (dot >= end) dot = -1;
    const secEnd = dot < 0 ? end : dot;
    if (secEnd - (c2 + 1) !== 2) return false;
    sec = readUint(s, c2 + 1, secEnd);
    if (sec < 0 || sec > 59) return false;
    if (dot >= 0) {
      const f = readFraction(s, dot + 1, end);
      if (f < 0) return false;
      ms = f;
    }
  }
  timeOut[0] = h;
  timeOut[1] = mi;
  timeOut[2] = sec;
  timeOut[3] = ms;
  return true;
}

/** Milliseconds of a decimal fraction's digits s[start, end); -1 when not digits. */
function readFraction(s: string, start: number, end: number): number {
  if (end <= start) return -1;
  let ms = 0;
  let scale = 100;
  for (let i = start; i < end; i++) {
    const c = s.charCodeAt(i);
    if (c < CH_0 || c > CH_9) return -1;
    ms += (c - CH_0) * scale;
    scale /= 10;
  }
  return Math.floor(ms);
}

/** A year piece: four digits as written, two digits as 20yy. -1 otherwise. */
function readYear(s: string, start: number, end: number): number {
  const len = end - start;
  if (len !== 4 && len !== 2) return -1;
  const y = readUint(s, start, end);
  if (y < 0) return -1;
  return len === 2 ? 2000 + y : y;
}

/**
 * Day/month/year texts with "-" or "/" separators: year first, day first
 * (first piece above 12) or month first. Null when the text is not of that
 * shape or names no real date or time.
 */
function readSeparatedDate(text: string, usedSlash: boolean): Date | null {
  const len = text.length;
  let dateEnd = 0;
  while (dateEnd < len && !isBlank(text.charCodeAt(dateEnd))) dateEnd++;
  // The three pieces of the date part.
  let p1 = -1;
  let p2 = -1;
  for (let i = 0; i < dateEnd; i++) {
    const c = text.charCodeAt(i);
    if (c === CH_DASH || c === CH_SLASH) {
      if (p1 < 0) p1 = i;
      else if (p2 < 0) p2 = i;
      else return null; // more than three pieces
    }
  }
  if (p2 < 0) return null;

  // The time part is the next blank-separated word; anything after it is ignored.
  let tStart = dateEnd;
  while (tStart < len && isBlank(text.charCodeAt(tStart))) tStart++;
  let tEnd = tStart;
  while (tEnd < len && !isBlank(text.charCodeAt(tEnd))) tEnd++;
  const hasTime = tEnd > tStart;
  if (hasTime) {
    if (!readTime(text, tStart, tEnd)) return null;
  } else {
    timeOut[0] = 0;
    timeOut[1] = 0;
    timeOut[2] = 0;
    timeOut[3] = 0;
  }

  let y: number;
  let mo: number;
  let d: number;
  if (p1 === 4 && readUint(text, 0, 4) >= 0) {
    y = readUint(text, 0, 4);
    mo = readUint(text, p1 + 1, p2);
    d = readUint(text, p2 + 1, dateEnd);
    if (p2 - p1 - 1 > 2 || dateEnd - p2 - 1 > 2) return null;
    if (!dayExists(y, mo, d)) return null;
    if (!hasTime && !usedSlash) return makeUtc(y, mo, d, 0, 0, 0, 0);
  } else {
    if (p1 > 2 || p2 - p1 - 1 > 2) return null;
    const a = readUint(text, 0, p1);
    const b = readUint(text, p1 + 1, p2);
    if (a > 12 && b >= 0 && b <= 12) {
      d = a;
      mo = b;
    } else {
      mo = a;
      d = b;
    }
    y = readYear(text, p2 + 1, dateEnd);
    if (y < 0 || !dayExists(y, mo, d)) return null;
  }
  return makeLocal(y, mo, d, timeOut[0], timeOut[1], timeOut[2], timeOut[3]);
}

/** yyyymmddHHMMSS as local time. */
function readCompact(text: string): Date | null {
  const y = readUint(text, 0, 4);
  const mo = readUint(text, 4, 6);
  const d = readUint(text, 6, 8);
  const h = readUint(text, 8, 10);
  const mi = readUint(text, 10, 12);
  const s = readUint(text, 12, 14);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return null;
  if (!dayExists(y, mo, d) || h > 23 || mi > 59 || s > 59) return null;
  return makeLocal(y, mo, d, h, mi, s, 0);
}

// ---- general reading: ISO 8601 date-times and English month-name forms ----

/** Offset in minutes of "Z", "+HH:MM", "+HHMM" or "+HH" at s[start, end); NaN when not one. */
function readOffset(s: string, start: number, end: number): number {
  const n = end - start;
  if (n === 1) {
    const c = s.charCodeAt(start) | 0x20;
    return c === 0x7a ? 0 : NaN; // "z"
  }
  const sign = s.charCodeAt(start);
  if (sign !== CH_PLUS && sign !== CH_DASH) return NaN;
  let h: number;
  let m = 0;
  if (n === 3) h = readUint(s, start + 1, end);
  else if (n === 5) {
    h = readUint(s, start + 1, start + 3);
    m = readUint(s, start + 3, end);
  } else if (n === 6 && s.charCodeAt(start + 3) === CH_COLON) {
    h = readUint(s, start + 1, start + 3);
    m = readUint(s, start + 4, end);
  } else return NaN;
  if (h < 0 || m < 0 || h > 23 || m > 59) return NaN;
  const total = h * 60 + m;
  return sign === CH_DASH ? -total : total;
}

/** ISO 8601: yyyy-mm-dd, "T" or a blank, HH:MM[:SS[.fff]], optional Z or offset. */
function readIso(text: string): Date | null {
  const len = text.length;
  if (len < 16 || text.charCodeAt(4) !== CH_DASH || text.charCodeAt(7) !== CH_DASH) return null;
  const y = readUint(text, 0, 4);
  const mo = readUint(text, 5, 7);
  const d = readUint(text, 8, 10);
  if (y < 0 || mo < 0 || d < 0 || !dayExists(y, mo, d)) return null;
  const sep = text.charCodeAt(10);
  const isT = sep === 0x54 || sep === 0x74;
  if (!isT && sep !== CH_SPACE) return null;
  // The time runs up to the zone designator (or the end).
  let tEnd = 11;
  while (tEnd < len) {
    const c = text.charCodeAt(tEnd);
    if ((c >= CH_0 && c <= CH_9) || c === CH_COLON || c === CH_DOT || c === CH_COMMA) tEnd++;
    else break;
  }
  let end = len;
  while (end > tEnd && isBlank(text.charCodeAt(end - 1))) end--;
  // A comma as decimal mark is allowed by ISO 8601; readTime wants a dot.
  const timeText = text.indexOf(',', 11) >= 0 && text.indexOf(',', 11) < tEnd
    ? text.slice(0, tEnd).replace(',', '.')
    : text;
  if (!readTime(timeText, 11, tEnd)) return null;
  if (tEnd === end) return makeLocal(y, mo, d, timeOut[0], timeOut[1], timeOut[2], timeOut[3]);
  let zStart = tEnd;
  while (zStart < end && isBlank(text.charCodeAt(zStart))) zStart++;
  const off = readOffset(text, zStart, end);
  if (Number.isNaN(off)) return null;
  const utc = makeUtc(y, mo, d, timeOut[0], timeOut[1], timeOut[2], timeOut[3]);
  return new Date(utc.getTime() - off * 60000);
}

const MONTHS: Record<string, number> = {
  jan: 1, january: 1, feb: 2, february: 2, mar: 3, march: 3, apr: 4, april: 4,
  may: 5, jun: 6, june: 6, jul: 7, july: 7, aug: 8, august: 8, sep: 9, sept: 9,
  september: 9, oct: 10, october: 10, nov: 11, november: 11, dec: 12, december: 12,
};
const WEEKDAYS = new Set([
  'mon', 'monday', 'tue', 'tues', 'tuesday', 'wed', 'wednesday', 'thu', 'thur', 'thurs',
  'thursday', 'fri', 'friday', 'sat', 'saturday', 'sun', 'sunday',
]);

/**
 * English forms with a month name: "25 December 2023 10:30", "25-Dec-2023",
 * "December 25, 2023", "Mon Dec 25 2023 10:30:00 GMT+0600", with an optional
 * time (24-hour, or 12-hour with AM/PM) and an optional zone (UTC, GMT, Z or
 * an offset). Without a zone the time is local.
 */
function readEnglish(text: string): Date | null {
  // A parenthesised zone name ends the useful text: "... GMT+0600 (Bangladesh Standard Time)".
  const paren = text.indexOf('(');
  const len = paren >= 0 ? paren : text.length;
  let month = -1;
  let day = -1;
  let year = -1;
  let haveTime = false;
  let h = 0;
  let mi = 0;
  let sec = 0;
  let ms = 0;
  let ampm = 0; // 1 am, 2 pm
  let offset = NaN;
  let i = 0;
  while (i < len) {
    const c = text.charCodeAt(i);
    if (isBlank(c) || c === CH_COMMA || c === CH_DASH || c === CH_SLASH || c === CH_DOT) {
      // A sign directly after a zone word or time starts an offset.
      if (c === CH_DASH && haveTime && Number.isNaN(offset) && i + 1 < len && isDigit(text.charCodeAt(i + 1)) && year >= 0) {
        let j = i + 1;
        while (j < len && (isDigit(text.charCodeAt(j)) || text.charCodeAt(j) === CH_COLON)) j++;
        offset = readOffset(text, i, j);
        if (Number.isNaN(offset)) return null;
        i = j;
        continue;
      }
      i++;
      continue;
    }
    let j = i;
    if (isDigit(c)) {
      while (j < len && (isDigit(text.charCodeAt(j)) || text.charCodeAt(j) === CH_COLON || text.charCodeAt(j) === CH_DOT)) j++;
      // Trailing dots are punctuation ("25. Dec"), not part of the number.
      while (j > i && text.charCodeAt(j - 1) === CH_DOT) j--;
      if (text.indexOf(':', i) >= 0 && text.indexOf(':', i) < j) {
        if (haveTime || !readTime(text, i, j)) return null;
        haveTime = true;
        h = timeOut[0]; mi = timeOut[1]; sec = timeOut[2]; ms = timeOut[3];
      } else {
        const n = readUint(text, i, j);
        if (n < 0) return null;
        const digits = j - i;
        if (digits === 4 && year < 0) year = n;
        else if (digits <= 2 && day < 0) day = n;
        else if (digits <= 2 && year < 0 && month >= 0) year = 2000 + n;
        else return null;
      }
    } else if (c === CH_PLUS) {
      j = i + 1;
      while (j < len && (isDigit(text.charCodeAt(j)) || text.charCodeAt(j) === CH_COLON)) j++;
      offset = readOffset(text, i, j);
      if (Number.isNaN(offset)) return null;
    } else {
      while (j < len && isLetter(text.charCodeAt(j))) j++;
      if (j === i) return null;
      const word = text.slice(i, j).toLowerCase();
      const m = MONTHS[word];
      if (m !== undefined) {
        if (month >= 0) return null;
        month = m;
      } else if (WEEKDAYS.has(word)) {
        // ignored
      } else if (word === 'am' || word === 'a' || word === 'pm' || word === 'p') {
        if (!haveTime) return null;
        ampm = word.charCodeAt(0) === 0x61 ? 1 : 2;
      } else if (word === 'm' && ampm > 0) {
        // second letter of "a.m." / "p.m."
      } else if (word === 'gmt' || word === 'utc' || word === 'z') {
        if (!Number.isNaN(offset)) return null;
        offset = 0;
        // "GMT+0600" / "UTC-05:00"
        const s = text.charCodeAt(j);
        if (s === CH_PLUS || s === CH_DASH) {
          let k = j + 1;
          while (k < len && (isDigit(text.charCodeAt(k)) || text.charCodeAt(k) === CH_COLON)) k++;
          offset = readOffset(text, j, k);
          if (Number.isNaN(offset)) return null;
          j = k;
        }
      } else if (word === 'th' || word === 'st' || word === 'nd' || word === 'rd' || word === 'of' || word === 'at') {
        // ordinal suffixes and filler words
      } else return null;
    }
    i = j;
  }
  if (month < 0 || day < 0 || year < 0) return null;
  if (!dayExists(year, month, day)) return null;
  if (ampm > 0) {
    if (h < 1 || h > 12) return null;
    if (ampm === 1 && h === 12) h = 0;
    else if (ampm === 2 && h !== 12) h += 12;
  }
  if (Number.isNaN(offset)) return makeLocal(year, month, day, h, mi, sec, ms);
  const utc = makeUtc(year, month, day, h, mi, sec, ms);
  return new Date(utc.getTime() - offset * 60000);
}

function isDigit(c: number): boolean {
  return c >= CH_0 && c <= CH_9;
}

function isLetter(c: number): boolean {
  const l = c | 0x20;
  return l >= 0x61 && l <= 0x7a;
}

function generalReading(text: string): Date | null {
  const c0 = text.charCodeAt(0);
  if (isDigit(c0) && text.length >= 16 && text.charCodeAt(4) === CH_DASH) {
    const iso = readIso(text);
    if (iso) return iso;
  }
  return readEnglish(text);
}

function valid(d: Date | null): Date | null {
  return d !== null && !Number.isNaN(d.getTime()) ? d : null;
}

/**
 * Reads a date from an operator value. Returns null ("none") when the value
 * names no date.
 */
export function parseDate(value: unknown): Date | null {
  if (typeof value !== 'string') {
    if (value instanceof Date) return valid(new Date(value.getTime()));
    if (typeof value === 'number') return Number.isFinite(value) ? valid(new Date(value)) : null;
    return null;
  }
  if (value.length === 0) return null;
  let text = value;
  // Cells often carry stray blanks around the value.
  if (isBlank(text.charCodeAt(0)) || isBlank(text.charCodeAt(text.length - 1))) {
    text = text.trim();
    if (text.length === 0) return null;
  }
  // ISO date-times with "T" cannot be read by the separated-date step; go straight to them.
  if (text.length >= 16 && (text.charCodeAt(10) | 0x20) === 0x74 && text.charCodeAt(4) === CH_DASH) {
    const iso = readIso(text);
    if (iso) return valid(iso);
  }
  const hasSlash = text.indexOf('/') >= 0;
  if (hasSlash || text.indexOf('-') >= 0) {
    const d = readSeparatedDate(text, hasSlash);
    if (d) return valid(d);
  }
  if (text.length === 14) {
    const d = readCompact(text);
    if (d) return valid(d);
  }
  return valid(generalReading(text));
}

function pad2(n: number): string {
  return n < 10 ? '0' + n : String(n);
}

function pad4(n: number): string {
  if (n >= 1000) return String(n);
  if (n < 0) return '-' + pad4(-n);
  return ('000' + n).slice(-4);
}

function display(d: Date): string {
  return (
    pad2(d.getDate()) + '/' + pad2(d.getMonth() + 1) + '/' + pad4(d.getFullYear()) + ' ' +
    pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds())
  );
}

/** dd/mm/yyyy HH:MM:SS in local time; a value that names no date comes back as it is. */
export function formatDateTime(value: unknown): string {
  const d = parseDate(value);
  if (d) return display(d);
  if (typeof value === 'string') return value;
  return value === null || value === undefined ? '' : String(value);
}

/** dd/mm/yyyy HH:MM:SS of an epoch-milliseconds instant; "N/A" when it is not a number. */
export function formatEpochDateTime(milliseconds: unknown): string {
  if (typeof milliseconds !== 'number' || Number.isNaN(milliseconds)) return 'N/A';
  const d = new Date(milliseconds);
  if (Number.isNaN(d.getTime())) return 'N/A';
  return display(d);
}

/**
 * "1h 2m 3s", leaving out zero hours and zero minutes. Rounds to whole
 * seconds first so that 3599.6 s reads "1h 0s", never "59m 60s".
 */
export function formatDuration(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds < 0) return '0s';
  const total = Math.round(seconds);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return (h > 0 ? h + 'h ' : '') + (m > 0 ? m + 'm ' : '') + s + 's';
}

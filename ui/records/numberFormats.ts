// The one number format whose text carries what the number does not: zeros
// only, optionally after a literal prefix ("00000000000", "\"0\"0000000000"),
// as phone numbers and IDs are kept. The WebAssembly reader applies the same
// rule (src/sheet_reader); a single "0" pads nothing.

export interface ZeroPadding {
  prefix: string;
  digits: number;
}

const known = new Map<string, ZeroPadding | null>();

/** The padding of a format, or null when it is no zero padding (remembered per format: a sheet has few). */
export function zeroPadding(format: string): ZeroPadding | null {
  let z = known.get(format);
  if (z === undefined) {
    z = readZeroPadding(format);
    if (known.size < 10_000) known.set(format, z);
  }
  return z;
}

function readZeroPadding(format: string): ZeroPadding | null {
  let prefix = '';
  let i = 0;
  while (i < format.length) {
    const c = format[i];
    if (c === '"') {
      const end = format.indexOf('"', i + 1);
      if (end < 0) return null;
      prefix += format.slice(i + 1, end);
      i = end + 1;
    } else if (c === '\\' && i + 1 < format.length) {
      prefix += format[i + 1];
      i += 2;
    } else break;
  }
  const digits = format.length - i;
  if (digits < 2 || digits > 30 || !/^0+$/.test(format.slice(i))) return null;
  return { prefix, digits };
}

/** The text the format shows for the number (rounded half away from zero), or null when it is no zero padding. */
export function zeroPaddedText(value: number, format: string): string | null {
  const z = zeroPadding(format);
  if (!z || !Number.isFinite(value) || Math.abs(value) >= 1e15) return null;
  const whole = Math.round(Math.abs(value));
  return (value < 0 && whole !== 0 ? '-' : '') + z.prefix + String(whole).padStart(z.digits, '0');
}

const elapsedFormats = new Map<string, boolean>();

/**
 * Whether a number format's first section shows an elapsed time: its first
 * date or time part is an elapsed-time bracket ([h], [mm], [ss], one letter
 * repeated), as in "[h]:mm:ss" or "[Red][mm]:ss". A bracket after another
 * time part ("HH[M]") does not make a format elapsed. The WebAssembly reader
 * applies the same rule.
 */
export function isElapsedFormat(format: string): boolean {
  let known = elapsedFormats.get(format);
  if (known === undefined) {
    known = readElapsed(format);
    if (elapsedFormats.size < 10_000) elapsedFormats.set(format, known);
  }
  return known;
}

function readElapsed(f: string): boolean {
  for (let i = 0; i < f.length; i++) {
    const c = f[i];
    if (c === ';') return false;
    if (c === '"') {
      const end = f.indexOf('"', i + 1);
      if (end < 0) return false;
      i = end;
      continue;
    }
    if (c === '\\' || c === '_' || c === '*') {
      i++;
      continue;
    }
    if (c === '[') {
      const end = f.indexOf(']', i + 1);
      if (end < 0) return false;
      const inside = f.slice(i + 1, end).toLowerCase();
      const first = inside[0];
      if ((first === 'h' || first === 'm' || first === 's') && [...inside].every((k) => k === first)) return true;
      i = end;
      continue;
    }
    if ('ymdhsegba'.includes(c.toLowerCase())) return false;
  }
  return false;
}

/** Days of an elapsed-time cell as seconds, to the millisecond. */
export function elapsedSeconds(days: number): number {
  return Math.round(days * 86_400_000) / 1000;
}

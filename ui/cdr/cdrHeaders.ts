// CDR header texts to their canonical fields, read from the CDR description.
import { CANONICAL_CDR_FIELDS } from './cdrRecord';
import { parseDate } from '../base/dateUtils';
import { describedResolver, squeezeFolded } from '../records/sourceDescription';
import { CDR_DESCRIPTION, type CdrHeaderTarget } from './cdrDescription';

export type { CdrHeaderTarget } from './cdrDescription';

/** [spelling, field] in table order. */
export const CDR_HEADER_ALIASES: ReadonlyArray<readonly [string, CdrHeaderTarget]> = CDR_DESCRIPTION.fields.flatMap(
  (f) => f.spellings.map((s) => [s, f.field] as const),
);

const resolver = describedResolver(CDR_DESCRIPTION, {
  fixed: new Map<string, CdrHeaderTarget>(CANONICAL_CDR_FIELDS.map((f) => [f.toLowerCase(), f])),
});

export interface CdrHeaderMatch {
  field: CdrHeaderTarget;
  /** False when only the fuzzy containment step matched. */
  exact: boolean;
}

export function matchCdrHeader(header: unknown): CdrHeaderMatch | null {
  return resolver.match(header == null ? '' : String(header));
}

/** Canonical field name, DATA_KB, or null. */
export function resolveCdrHeader(header: unknown): CdrHeaderTarget | null {
  return matchCdrHeader(header)?.field ?? null;
}

const BD_MOBILE = /^01[3-9]\d{8}$/;
const LONG_NUMBER = /^\d{12,14}$/;

/** Whether a first-row text is more likely a value than a column title. */
export function looksLikeDataCell(text: string): boolean {
  if (text === '') return false;
  if (!Number.isNaN(Number.parseFloat(text))) return true;
  const when = parseDate(text);
  if (when != null && !Number.isNaN(when.getTime())) return true;
  if (BD_MOBILE.test(text.replace(/\D/g, ''))) return true;
  return LONG_NUMBER.test(text);
}

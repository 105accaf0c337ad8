// Duplicate removal: records of the filtered list that repeat one event, the
// same start moment, duration, parties and usage type. The parties and the
// type are part of the key, so the two sides of one call (MOC in the
// caller's file, MTC in the callee's) and an SMS sent with a call at the same
// second are not taken for repeats of each other.
import type { CdrRecord } from './cdrRecord';
import type { Steps } from '../base/slicedWork';
import { fieldReader } from './towerEnrichment';

export interface DuplicateGroup {
  key: string;
  /** By file name, then row. */
  records: CdrRecord[];
  /** START_DTTIME and CALL_DURATION of the group's first record in filter order. */
  commonStartTime: string;
  commonDuration: string;
}

/** The rule as the view states it: its header, its empty result and each group. */
export const DUPLICATE_RULE = {
  header: 'Identify and remove duplicate records that repeat one event: the same Start Time, Call Duration, A party, B party and usage type '
    + '(2 or more records with identical START_DTTIME, CALL_DURATION, APARTY, BPARTY and USAGE_TYPE). The two sides of one call are never duplicates.',
  none: 'Based on the criteria (Start Time, Call Duration, A party, B party and usage type must be identical), no duplicate records were identified in the current dataset.',
  group: (n: number) => `Found ${n} record(s) with identical Start Time, Call Duration, parties and usage type. Select one record from this group to keep. Others will be deleted.`,
} as const;

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const SEP = '\u0001';
const CHECK_EVERY = 8192;

/** The grouping key: the instant (the raw text when unreadable), CALL_DURATION ("0" when empty), APARTY, BPARTY, USAGE_TYPE. */
function keyOf(start: unknown, duration: unknown, a: unknown, b: unknown, usage: unknown, time: number): string {
  const when = Number.isNaN(time) ? 'raw:' + text(start) : String(time);
  return when + SEP + (text(duration) || '0') + SEP + text(a) + SEP + text(b) + SEP + text(usage);
}

const byFileThenRow = (a: CdrRecord, b: CdrRecord) => a.fileName.localeCompare(b.fileName) || a.rowIndex - b.rowIndex;

/** Groups of two or more records, in order of their first record; yields progress now and then. */
export function* duplicateScanSteps(records: readonly CdrRecord[], times: ArrayLike<number>): Steps<DuplicateGroup[]> {
  const n = records.length;
  // First index of each key; a second record turns it into a group.
  const first = new Map<string, number>();
  const groups = new Map<string, CdrRecord[]>();
  // The key's fields are never placed ones: read without making a record, which is made for the duplicates alone.
  const [start, duration, a, b, usage] = (['START_DTTIME', 'CALL_DURATION', 'APARTY', 'BPARTY', 'USAGE_TYPE'] as const).map((f) => fieldReader(records, f));
  for (let i = 0; i < n; i++) {
    const key = keyOf(start(i), duration(i), a(i), b(i), usage(i), times[i]);
    const at = first.get(key);
    if (at === undefined) first.set(key, i);
    else {
      const g = groups.get(key);
      if (g) g.push(records[i]);
      else groups.set(key, [records[at], records[i]]);
    }
    if ((i & (CHECK_EVERY - 1)) === 0) yield (0.9 * i) / n;
  }
  const out: DuplicateGroup[] = [];
  let k = 0;
  for (const [key, list] of groups) {
    const head = list[0];
    out.push({ key, records: list.slice().sort(byFileThenRow), commonStartTime: head.START_DTTIME, commonDuration: head.CALL_DURATION });
    if ((++k & 1023) === 0) yield 0.9 + (0.1 * k) / groups.size;
  }
  return out;
}

/** Every record id of the groups except each group's kept one (the first record unless chosen otherwise). */
export function idsToDelete(groups: readonly DuplicateGroup[], kept: ReadonlyMap<string, string>): string[] {
  const ids: string[] = [];
  for (const g of groups) {
    const keep = kept.get(g.key) ?? g.records[0].id;
    for (const r of g.records) if (r.id !== keep) ids.push(r.id);
  }
  return ids;
}

export function deletableCount(groups: readonly DuplicateGroup[]): number {
  return groups.reduce((s, g) => s + g.records.length - 1, 0);
}

// Generated lists for the LAC, SMS and CDR uses of the same-number views:
// what each view shows (the count in scope, the entries in their order, the
// summary, PDF and record rows of the exports, the detail's records) from the
// one scan over the party columns, on the thread at once, in slices and on
// the worker, against the record scan kept under testing/.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { LAC_SAME_NUMBER_FIELDS, scanSameNumbers, scanSameNumbersSliced, sameNumberFields, type SameNumberOptions, type SameNumberScan } from './sameNumber';
import { scanSameNumberColumnsOnWorker } from './sameNumberOnWorker';
import { pdfTableRows, placeExports, sideOf, sortEntries, summaryRows } from './sameNumberViewModel';
import { recordSameNumberScan } from './testing/sameNumberRecords';
import { standInSameNumberWorkers } from './testing/sameNumberWorkers';
import { createTimeSlicer } from './timeSlicer';

// The SMS and CDR uses' fields (their folders sit above this one).
const SMS_FIELDS = sameNumberFields('Initiator', 'Recipient', 'Timestamp', 'OriginalDirection');
const CDR_FIELDS = sameNumberFields('APARTY', 'BPARTY', 'START_DTTIME', 'USAGE_TYPE', ['LACSTARTA', 'CISTARTA'] as const);
const USES = [
  ['LAC', LAC_SAME_NUMBER_FIELDS],
  ['SMS', SMS_FIELDS],
  ['CDR', CDR_FIELDS],
] as const;

type Rec = Record<string, unknown>;

/**
 * A list of `n` records: a pool of numbers each written with and without the
 * country prefix (0, 880, +880 with signs, padded, as a number), blanks,
 * nulls and short texts; places padded and blank over a few LACs and cells;
 * times over three months in the forms the readers keep, some unreadable.
 */
function generatedList(seed: number, n: number, f: SameNumberOptions): Rec[] {
  const rand = seededRandom(seed);
  const pick = <T,>(a: readonly T[]): T => a[Math.floor(rand() * a.length)];
  const pool = Array.from({ length: 8 + Math.floor(rand() * 40) }, () => String(1_300_000_000 + Math.floor(rand() * 600_000_000)));
  const written = (d: string): unknown => pick<unknown>([
    `0${d}`, `880${d}`, `+880 ${d.slice(0, 4)}-${d.slice(4)}`, ` 0${d} `, Number(`880${d}`), d, '', null, undefined, '12345',
  ]);
  const lacs: unknown[] = ['1200', ' 1200', '131', '00131', 1200, ''];
  const cells: unknown[] = ['14845', '99', ' 99 ', '', 7];
  const usages: unknown[] = ['MOC', 'MTC', ' SMSMO ', 'SMSMT', '', undefined, 'Unknown'];
  const time = (): unknown => {
    const month = Math.floor(rand() * 3);
    const day = 1 + Math.floor(rand() * 28);
    const h = Math.floor(rand() * 24);
    const m = Math.floor(rand() * 60);
    const p = (x: number) => String(x).padStart(2, '0');
    return pick<unknown>([
      new Date(2026, 2 + month, day, h, m).toISOString(),
      `2026-${p(3 + month)}-${p(day)} ${p(h)}:${p(m)}:00`,
      `${p(day)}/${p(3 + month)}/2026 ${p(h)}:${p(m)}`,
      'garbled', '',
    ]);
  };
  const out: Rec[] = [];
  for (let i = 0; i < n; i++) {
    const a = pick(pool);
    // Now and then the two sides of one record are one number.
    const b = rand() < 0.05 ? a : pick(pool);
    const r: Rec = { id: `r${i}`, fileName: 'list.xlsx', [f.aField]: written(a), [f.bField]: written(b), [f.timeField]: time(), [f.activityField]: pick(usages) };
    if (f.placeFields) {
      r[f.placeFields[0]] = pick(lacs);
      r[f.placeFields[1]] = pick(cells);
    }
    out.push(r);
  }
  return out;
}

/** A place and dates the operator may type: blank, padded, unknown; open or closed months. */
function generatedInputs(seed: number, f: SameNumberOptions): SameNumberOptions {
  const rand = seededRandom(seed ^ 0x5bd1e995);
  const pick = <T,>(a: readonly T[]): T => a[Math.floor(rand() * a.length)];
  const o: SameNumberOptions = { ...f };
  if (f.placeFields) o.placeValues = [pick(['', '1200', ' 131 ', '00131', '555']), pick(['', '99', '14845', '7'])];
  const days = ['', '', '2026-03-15', '2026-04-01', '2026-04-30', '2026-05-10'];
  const from = pick(days);
  const to = pick(days);
  if (from) o.dateFrom = from;
  if (to) o.dateTo = to;
  return o;
}

/** Everything a view shows of a scan: the count, the entries in the view's order and the export rows. */
function shown(scan: SameNumberScan<Rec>, f: SameNumberOptions) {
  const exports = f.placeFields ? placeExports<Rec>({ report: 'R', reportFile: 'r', csvPrefix: '', fields: { ...f, placeFields: f.placeFields } }) : null;
  const wording = { same_record: 'same', dual_role: 'dual' };
  const byCount = sortEntries(scan.entries, { key: 'recordCount', dir: 'desc' });
  return {
    scopeCount: scan.scopeCount,
    entries: scan.entries,
    byCount: byCount.map((e) => e.number),
    byFirst: sortEntries(scan.entries, { key: 'firstSeen', dir: 'asc' }).map((e) => e.number),
    summary: summaryRows(scan.entries, wording),
    pdf: pdfTableRows(scan.entries),
    detail: scan.entries.map((e) => e.records.map((r) => [r.id, sideOf(r, e, f.aField), exports?.recordsCsvRow(r, sideOf(r, e, f.aField) ? 'B' : 'A')])),
  };
}

const SEEDS = Array.from({ length: 12 }, (_, i) => 1 + i * 7919);
const cases = USES.flatMap(([use, f]) => SEEDS.map((seed) => [use, seed, f] as const));

describe('what the same-number views show, against the record scan', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each(cases)('%s, seed %i: at once and in slices', async (_use, seed, f) => {
    const records = generatedList(seed, 200 + (seed % 900), f);
    for (const o of [{ ...f }, generatedInputs(seed, f), generatedInputs(seed + 1, f)]) {
      const expected = recordSameNumberScan(records, o);
      // The list's columns kept from the scans before, and a list scanned first with these inputs.
      for (const list of [records, records.slice()]) {
        const got = scanSameNumbers(list, o);
        expect(shown(got, o)).toEqual(shown(expected, o));
        // The detail and the exports read the list's own records, not copies.
        got.entries.forEach((e, i) => e.records.forEach((r, k) => expect(r).toBe(expected.entries[i].records[k])));
      }
      expect(shown(await scanSameNumbersSliced(records.slice(), o, createTimeSlicer(0)), o)).toEqual(shown(expected, o));
    }
  });

  it('finds both kinds of entries in the generated lists (the comparison is not of empty answers)', () => {
    for (const [, f] of USES) {
      const types = new Set(SEEDS.flatMap((seed) => recordSameNumberScan(generatedList(seed, 600, f), f).entries.map((e) => e.type)));
      expect(types).toEqual(new Set(['same_record', 'dual_role']));
    }
  });

  it.each(USES)('%s: on the worker as on the thread', async (_use, f) => {
    const workers = standInSameNumberWorkers();
    workers.install();
    for (const seed of SEEDS.slice(0, 4)) {
      const records = generatedList(seed, 3000, f);
      const o = generatedInputs(seed, f);
      expect(shown(await scanSameNumberColumnsOnWorker(records, o), o)).toEqual(shown(recordSameNumberScan(records, o), o));
    }
    expect(workers.started.every((w) => w.terminated)).toBe(true);
  });
});

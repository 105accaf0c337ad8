// The same-number scan over the stores' own lists (a LAC list over its files'
// columns, a CDR list placed on its towers) against the record scan kept
// under testing/, on generated cases: the same count in scope and entries,
// no record made to build them, and an entry's records made only when read.
import { describe, expect, it } from 'vitest';
import { countRowsMade } from '../base/testing/rowsMade';
import { inProcessWorker } from '../base/testing/inProcessWorkers';
import { placedCase } from '../cdr/testing/placedCase';
import { LAC_SAME_NUMBER_FIELDS, sameNumberFields, scanSameNumbers, type SameNumberOptions, type SameNumberScan } from './sameNumber';
import { answerSameNumberColumns } from './sameNumberColumns';
import { scanSameNumberColumnsOnWorker } from './sameNumberOnWorker';
import { lacDumpFiles, lacStoreLists } from './testing/lacDumps';
import { recordSameNumberScan } from './testing/sameNumberRecords';

const CDR_FIELDS = sameNumberFields('APARTY', 'BPARTY', 'START_DTTIME', 'USAGE_TYPE', ['LACSTARTA', 'CISTARTA'] as const);

/** A scan's figures without reading its entries' records. */
const figures = <R,>(s: SameNumberScan<R>) => ({ scopeCount: s.scopeCount, entries: s.entries.map(({ records: _r, ...e }) => e) });

const onWorker = <R,>(records: readonly R[], o: SameNumberOptions) =>
  scanSameNumberColumnsOnWorker(records, o, { start: () => inProcessWorker((q, reply) => answerSameNumberColumns(q, reply, 0)) as unknown as Worker });

const lacOptions: SameNumberOptions[] = [
  { ...LAC_SAME_NUMBER_FIELDS },
  { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''] },
  { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['১২০১', '14846'], dateFrom: '2026-03-07' },
  { ...LAC_SAME_NUMBER_FIELDS, dateFrom: '2026-03-06', dateTo: '2026-03-07' },
];

describe('the same-number scan over the stores\' lists', () => {
  it.each([1, 2, 3, Math.floor(Math.random() * 1e9)])('LAC dumps, seed %i: as the record scan, no record made until an entry is read', async (seed) => {
    // Few numbers, a third of the other parties among them: many stand on both sides.
    const files = await lacDumpFiles(seed, [300 + (seed % 200), 120], 40, 0.3);
    for (let l = 0; l < lacStoreLists(files).length; l++) {
      for (const o of lacOptions) {
        // Fresh lists each time: the party columns are kept per list.
        const list = () => lacStoreLists(files)[l];
        const want = recordSameNumberScan([...list()], o);
        const here = await countRowsMade(() => scanSameNumbers(list(), o));
        expect(here.rows, 'records made by the scan').toBe(0);
        expect(figures(here.result)).toEqual(figures(want));
        const there = await countRowsMade(() => onWorker(list(), o));
        expect(there.rows, 'records made by the scan on the worker').toBe(0);
        expect(figures(there.result)).toEqual(figures(want));
        // An entry's detail reads its own records, the store's objects, in list order.
        const e = here.result.entries.findIndex((x) => x.recordCount > 1);
        if (e >= 0) {
          const shown = await countRowsMade(() => here.result.entries[e].records.map((r) => r.id));
          expect(shown.result).toEqual(want.entries[e].records.map((r) => r.id));
          expect(shown.rows).toBeLessThanOrEqual(2 * want.entries[e].recordCount);
        }
      }
      expect(recordSameNumberScan([...lacStoreLists(files)[l]], lacOptions[0]).entries.length, 'entries found').toBeGreaterThan(0);
    }
  }, 60_000);

  it.each([4, 61])('a CDR placed list, seed %i: as the record scan over the copies, no placed record made', async (seed) => {
    const c = placedCase(seed, 900);
    for (const [list, copies] of [[c.list, c.copies], [c.filtered, c.filteredCopies]] as const) {
      for (const o of [{ ...CDR_FIELDS }, { ...CDR_FIELDS, placeValues: ['101', ''] as const }, { ...CDR_FIELDS, dateFrom: '2026-03-05' }]) {
        const want = recordSameNumberScan(copies, o);
        const { result, made } = await countRowsMade(() => scanSameNumbers(list, o));
        expect(made).toBe(0);
        expect(figures(result)).toEqual(figures(want));
        expect(result.entries.map((e) => e.records.map((r) => r.id))).toEqual(want.entries.map((e) => e.records.map((r) => r.id)));
      }
    }
  });
});

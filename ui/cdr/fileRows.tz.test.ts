// A file's rows of the store's filtered list, picked from the list's file
// parts, against the pass over every row that reads each record's file: the
// same positions and records on generated stores of several files under
// filters, file choices and removals, and no record read to pick them.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { filterCdrRecords, freshCdrFilterState, type CdrFile, type CdrFilterState } from './cdrFilters';
import { removeRecordsFromFiles } from './removeRecords';
import { fieldReader, fileRowsOf } from './towerEnrichment';
import { placedCase } from './testing/placedCase';
import type { CdrRecord } from './cdrRecord';

/** The positions of `fileId`'s records in `list`, each record's file read. */
function passOver(list: readonly CdrRecord[], fileId: string): number[] {
  const fileOf = fieldReader(list, 'sourceFileId');
  const out: number[] = [];
  for (let i = 0; i < list.length; i++) if (fileOf(i) === fileId) out.push(i);
  return out;
}

type Change = (files: CdrFile[], filter: CdrFilterState, random: () => number) => CdrFile[];
const changes: [string, Change][] = [
  ['every file, no filter', (files) => files],
  ['a date range and usage types', (files, filter) => {
    filter.dateFrom = '2026-03-05';
    filter.dateTo = '2026-03-20';
    filter.usageTypes = ['MOC', 'SMSMT'];
    return files;
  }],
  ['durations and a search', (files, filter) => {
    filter.minDuration = 100;
    filter.maxDuration = 500;
    filter.searchTerm = '1711';
    return files;
  }],
  ['the last file and the first chosen, in that order', (files, filter) => {
    filter.selectedFileIds = [files[files.length - 1].id, files[0].id];
    return files;
  }],
  ['records removed from every file', (files, _filter, random) => {
    const drop = new Set(files.flatMap((f) => f.records.filter(() => random() < 0.3).map((r) => r.id)));
    return removeRecordsFromFiles(files, drop);
  }],
  ['one file emptied by its filter', (files, filter) => {
    filter.usageTypes = ['GPRS'];
    return files.map((f, i) => (i === 0 ? { ...f, records: f.records.map((r) => ({ ...r, USAGE_TYPE: 'MOC' })) } : f));
  }],
];

describe("a file's rows of the filtered list", () => {
  it.each(changes)('are those the pass over every row finds: %s', (_name, change) => {
    for (let seed = 1; seed <= 12; seed++) {
      const random = seededRandom(seed * 7919);
      const { files: made, lookup, towerCount: towers } = placedCase(seed, 40 + Math.floor(random() * 200));
      const filter = freshCdrFilterState();
      filter.selectedFileIds = made.map((f) => f.id);
      const files = change(made, filter, random);
      // Placed on towers and as imported (no tower list: plain records).
      for (const towerCount of [towers, 0]) {
        const list = filterCdrRecords(files, filter, lookup, towerCount);
        for (const file of [...files, { id: 'no-such-file' }]) {
          const want = passOver(list, file.id);
          const { at, rows } = fileRowsOf(list, file.id);
          expect([...at], `seed ${seed}, ${towerCount} towers, ${file.id}`).toEqual(want);
          const id = fieldReader(rows, 'id');
          const listId = fieldReader(list, 'id');
          expect(Array.from(at, (_, j) => id(j))).toEqual(want.map((i) => listId(i)));
          expect(rows.length).toBe(want.length);
        }
      }
    }
  });

  it('reads no record of the list to pick them', () => {
    const { files } = placedCase(5, 300);
    let reads = 0;
    // Records that count the reads of their file.
    const counted = files.map((f) => ({
      ...f,
      records: f.records.map((r) => {
        const { sourceFileId, ...rest } = r;
        return Object.defineProperty(rest, 'sourceFileId', { get: () => (reads++, sourceFileId), enumerable: true }) as CdrRecord;
      }),
    }));
    const filter = freshCdrFilterState();
    filter.selectedFileIds = counted.map((f) => f.id);
    const list = filterCdrRecords(counted, filter, () => undefined, 0);
    reads = 0;
    const { at } = fileRowsOf(list, counted[1].id);
    expect(at.length).toBeGreaterThan(0);
    expect(reads).toBe(0);
  });
});


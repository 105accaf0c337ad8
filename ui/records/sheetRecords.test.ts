// The rows below a header into records: names from the sheet's own row
// numbers, also across chunk boundaries and past skipped rows.
import { describe, expect, it } from 'vitest';
import { planColumns } from './sheetHeaders';
import { recordsBelowHeader } from './sheetRecords';

const plan = planColumns([{ key: 'a', fuzzy: false }, { key: 'b', fuzzy: false }]);
const text = (cell: unknown) => (cell === undefined || cell === '' ? undefined : String(cell));

describe('records below the header', () => {
  it.each([
    ['chunks of one', 1],
    ['chunks of two', 2],
    ['one chunk', 100],
  ])('a title line above the header, a blank row and a refused row, in %s', async (_name, chunkSize) => {
    const rows = [['Report'], ['A', 'B'], ['1', 'x'], ['', ''], ['2', 'refuse'], ['3', 'y']];
    const records = await recordsBelowHeader<Record<string, unknown>>(rows, { name: 'f.xlsx' }, {
      headerRow: 1, plan, convert: text, chunkSize,
      keep: (record, filled) => filled && record.b !== 'refuse',
    });
    expect(records).toEqual([
      { a: '1', b: 'x', id: 'f.xlsx-3', sourceFileId: 'f.xlsx', fileName: 'f.xlsx', rowIndex: 3 },
      { a: '3', b: 'y', id: 'f.xlsx-6', sourceFileId: 'f.xlsx', fileName: 'f.xlsx', rowIndex: 6 },
    ]);
  });

  it('a column named like the record\'s own fields does not replace them', async () => {
    const own = planColumns([{ key: 'id', fuzzy: false }, { key: 'rowIndex', fuzzy: false }]);
    const [r] = await recordsBelowHeader<Record<string, unknown>>([['id', 'rowIndex'], ['x', '99']], { name: 'g' }, {
      headerRow: 0, plan: own, convert: text, keep: () => true, chunkSize: 10,
    });
    expect([r.id, r.rowIndex]).toEqual(['g-2', 2]);
  });
});

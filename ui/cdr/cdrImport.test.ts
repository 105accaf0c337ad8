import { describe, expect, it } from 'vitest';
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import { importCdrFile } from './cdrImport';
import { hasRecordColumns, recordColumns, recordColumnSteps } from './recordColumns';
import { parseExcelFromBuffer, type ParsedSheet } from '../records/readSpreadsheet';
import { makeWorkbook, sheetBytes, workbookBytes } from '../records/testing/workbooks';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const ROW_A = ['2024-03-01 10:15:00', 'GP', '01712345678', '01812345678', 65, 'MOC', '4G', 470, 1, 1234, 5678, '356938035643809', '470010123456789', 'Dhanmondi, Dhaka'];
const ROW_B = ['2024-03-01 11:00:05', 'GP', '01712345678', '01912345678', 0, 'SMSMO', '4G', 470, 1, 1234, 5679, '356938035643809', '470010123456789', 'Gulshan, Dhaka'];

function sheetOf(rows: unknown[][]): ParsedSheet {
  return parseExcelFromBuffer(sheetBytes(rows));
}

async function importRows(rows: unknown[][], name = 'calls.xlsx') {
  return importCdrFile({ name }, sheetOf(rows), 'Case File 1');
}

function canonical(record: CdrRecord) {
  return Object.fromEntries(CANONICAL_CDR_FIELDS.map((f) => [f, record[f]]));
}

describe('CDR import: header row', () => {
  it('maps operator spellings to canonical fields and keeps further columns', async () => {
    const file = await importRows([
      ['Start Time', 'A Party', 'B Party', 'Duration', 'Call Type', 'Cell ID', 'LAC', 'Data Volume', 'Remarks'],
      ['2024-03-01 10:15:00', '01712345678', '01812345678', 65, 'MOC', 5678, 1234, 12, 'checked'],
      ['2024-03-01 10:20:00', '', '01812345678', 30, 'MTC', '', '', '', ''],
    ]);
    expect(file).toMatchObject({ name: 'calls.xlsx', sourceName: 'Case File 1' });
    expect(file.id).toMatch(UUID);
    expect(file.headers).toEqual(['Start Time', 'A Party', 'B Party', 'Duration', 'Call Type', 'Cell ID', 'LAC', 'Data Volume', 'Remarks']);
    expect(file.records).toHaveLength(2);
    const [first, second] = file.records;
    expect(first).toMatchObject({
      START_DTTIME: '2024-03-01 10:15:00', APARTY: '01712345678', BPARTY: '01812345678', CALL_DURATION: '65',
      USAGE_TYPE: 'MOC', CISTARTA: '5678', LACSTARTA: '1234', DATA_KB: '12', Remarks: 'checked',
      PROVIDER_NAME: '', IMEI: '', ADDRESS: '', fileName: 'calls.xlsx', sourceFileId: file.id, rowIndex: 2,
    });
    expect(first.id).toMatch(UUID);
    expect(second.id).not.toBe(first.id);
    expect(second).toMatchObject({ APARTY: '', BPARTY: '01812345678', rowIndex: 3 });
  });

  it('reads 14 known titles in another order by name, not in canonical order', async () => {
    // An operator layout: the parties first, the time in the middle, the provider last.
    const order = [2, 3, 0, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 1];
    const titles = ['A Party', 'B Party', 'Start Time', 'Call Type', 'Duration', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address', 'Operator'];
    const file = await importRows([titles, order.map((k) => ROW_A[k]), order.map((k) => ROW_B[k])]);
    expect(file.headers).toEqual(titles);
    expect(file.records.map(canonical)).toEqual([ROW_A, ROW_B].map((row) => Object.fromEntries(CANONICAL_CDR_FIELDS.map((f, k) => [f, String(row[k])]))));
  });

  it('never reads known titles positionally, even when no record is valid under them', async () => {
    const titles = ['A Party', 'B Party', 'Start Time', 'Call Type', ...Array.from({ length: 10 }, (_, i) => `Extra ${i}`)];
    // Rows in canonical order under titles that say otherwise: no valid record, and none made up.
    const file = await importRows([titles, ROW_A, ROW_B]);
    expect(file.records).toEqual([]);
  });

  it('lets the right-hand column win when two resolve to the same field', async () => {
    const file = await importRows([
      ['Start Time', 'A Party', 'B Party', 'Called', 'Call Type'],
      ['2024-03-01 10:15:00', '01712345678', '01800000000', '01912345678', 'MOC'],
    ]);
    expect(file.records[0].BPARTY).toBe('01912345678');
  });

  it('drops records without either party, with an unreadable time or without a usage type', async () => {
    const file = await importRows([
      ['Start Time', 'A Party', 'B Party', 'Call Type'],
      ['2024-03-01 10:15:00', '', '', 'MOC'],
      ['N/A', '01712345678', '01812345678', 'MOC'],
      ['2024-03-01 10:15:00', '01712345678', '01812345678', ''],
      ['2024-03-01 10:15:00', '01712345678', '01812345678', 'MTC'],
    ]);
    expect(file.records.map((r) => r.rowIndex)).toEqual([5]);
  });

  it("numbers each record by the sheet's own row, blank rows counted", async () => {
    const file = await importRows([
      ['Start Time', 'A Party', 'B Party', 'Call Type'],
      ['2024-03-01 10:15:00', '01712345678', '01812345678', 'MOC'],
      [],
      ['2024-03-01 10:16:00', '01712345678', '01812345678', 'MTC'],
    ]);
    expect(file.records.map((r) => r.rowIndex)).toEqual([2, 4]);
  });
});

describe('CDR import: sheets without a usable header row', () => {
  it('reads a header-less sheet in canonical order, its first row the first record', async () => {
    const file = await importRows([ROW_A, ROW_B]);
    expect(file.headers).toEqual([...CANONICAL_CDR_FIELDS]);
    expect(file.records.map((r) => r.rowIndex)).toEqual([1, 2]);
    expect(canonical(file.records[0])).toEqual(Object.fromEntries(CANONICAL_CDR_FIELDS.map((f, k) => [f, String(ROW_A[k])])));
  });

  it('gives "" for the empty cells of the first row, not the reader\'s COL_ names', async () => {
    const row = [...ROW_A];
    row[1] = '';
    row[6] = '';
    const file = await importRows([row, ROW_B]);
    expect(file.records[0]).toMatchObject({ PROVIDER_NAME: '', NETWORK_TYPE: '', APARTY: '01712345678', rowIndex: 1 });
  });

  it('does not count COL_ placeholders of empty first-row cells as data', async () => {
    // 14 columns need 5 data-like cells; here only 3 cells hold anything
    const sparse: unknown[] = ['2024-03-01 10:15:00', '', '01712345678', '01812345678', '', 'MOC', '', '', '', '', '', '', '', ''];
    const dropped = await importRows([sparse, ROW_A]);
    expect(dropped.records.map((r) => r.rowIndex)).toEqual([2]);
    // with five data-like cells the same kind of row is a record
    const enough = [...sparse];
    enough[4] = 65;
    enough[9] = 1234;
    const kept = await importRows([enough, ROW_A]);
    expect(kept.records.map((r) => r.rowIndex)).toEqual([1, 2]);
  });

  it('reads 14 unrecognised titles as a header row of unknown names in canonical order', async () => {
    const titles = Array.from({ length: 14 }, (_, k) => `Feld ${k + 1}`);
    const file = await importRows([titles, ROW_A, ROW_B]);
    expect(file.headers).toEqual([...CANONICAL_CDR_FIELDS]);
    expect(file.records.map((r) => r.rowIndex)).toEqual([2, 3]);
    expect(file.records[0].USAGE_TYPE).toBe('MOC');
  });

  it('keeps unknown titles as keys and, when nothing is valid under them, re-reads positionally', async () => {
    const titles = ['Zeit', 'Betreiber', 'Teilnehmer', 'Gegenstelle', 'Dauer', 'Art', 'IMEI'];
    const kept = await importRows([titles, ['2024-03-01 10:15:00', 'GP', '01712345678', '01812345678', 5, 'MOC', '35693']]);
    // no record is valid under these titles, so the positional reading applies
    expect(kept.headers).toEqual(titles);
    expect(kept.records).toHaveLength(1);
    expect(kept.records[0]).toMatchObject({
      START_DTTIME: '2024-03-01 10:15:00', APARTY: '01712345678', USAGE_TYPE: 'MOC', NETWORK_TYPE: '35693', IMEI: '', rowIndex: 2,
    });
    expect(kept.records[0]).not.toHaveProperty('Zeit');
  });

  it('gives zero records, titles kept, when the positional reading finds nothing valid either', async () => {
    const file = await importCdrFile(
      { name: 'x.xlsx' },
      { headers: ['IMEI', 'Zeit'], fullSheet: [['IMEI', 'Zeit'], ['356', 'x']], records: [['356', 'x']] },
      'Case File 1',
    );
    // nothing valid under the titles, and the positional reading has no usage type: zero records, titles kept
    expect(file.records).toEqual([]);
    expect(file.headers).toEqual(['IMEI', 'Zeit']);
  });
});

describe('CDR import: the store columns', () => {
  /** The columns read afresh from the records, as the store would read them without the importer's. */
  const readAfresh = (records: CdrRecord[]) => {
    const steps = recordColumnSteps(records);
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
    }
  };
  it.each([
    ['under a header row, bad rows dropped', [
      ['Start Time', 'A Party', 'B Party', 'Call Type', 'LAC', 'Cell ID', 'Duration'],
      ['2024-03-01 10:15:00', '', '', 'MOC', 1, 2, 3],
      ['N/A', '01712345678', '01812345678', 'MOC', 1, 2, 3],
      ['2024-03-01 10:15:00', '01712345678', '01812345678', 'MTC', ' 0123 ', 45, '12s'],
      ['01/03/2024 23:59:59', '01712345678', '', 'SMSMO', '', 45, ''],
    ]],
    ['read positionally after nothing was valid under the titles', [
      ['Zeit', 'Betreiber', 'Teilnehmer', 'Gegenstelle', 'Dauer', 'Art'],
      ['2024-03-01 10:15:00', 'GP', '01712345678', '01812345678', 5, 'MOC'],
      ['2024-03-02 10:15:00', 'GP', '01712345678', '01812345678', 7, 'MTC'],
    ]],
  ])('are kept with the records %s, equal to the columns read afresh', async (_name, rows) => {
    const file = await importRows(rows);
    expect(file.records.length).toBeGreaterThan(0);
    expect(hasRecordColumns(file.records)).toBe(true);
    expect(recordColumns(file.records)).toEqual(readAfresh(file.records));
  });
});

describe('CDR import: empty input', () => {
  it('gives a file with no records and no headers for a workbook without sheets', async () => {
    const file = await importCdrFile({ name: 'x.xlsx' }, { headers: [], fullSheet: [], records: [] }, 'Case File 2');
    expect(file).toMatchObject({ records: [], headers: [], sourceName: 'Case File 2' });
  });

  it('gives the single column name COL_0 for an empty first sheet', async () => {
    const file = await importCdrFile({ name: 'x.xlsx' }, parseExcelFromBuffer(workbookBytes(makeWorkbook([], [ROW_A]))), 'C');
    expect(file).toMatchObject({ records: [], headers: ['COL_0'] });
  });
});

describe('CDR import: progress in chunks', () => {
  it('reports "Processing <done>/<total> rows..." per chunk of 10,000 rows', async () => {
    const header = ['Start Time', 'A Party', 'B Party', 'Call Type'];
    const data = Array.from({ length: 25_000 }, (_, i) => ['2024-03-01 10:15:00', `0171${String(i).padStart(7, '0')}`, '01812345678', 'MOC']);
    const sheet: ParsedSheet = { headers: header, fullSheet: [header, ...data], records: data };
    const messages: string[] = [];
    const file = await importCdrFile({ name: 'big.xlsx' }, sheet, 'C', (m) => messages.push(m));
    expect(messages).toEqual(['Processing 10000/25000 rows...', 'Processing 20000/25000 rows...', 'Processing 25000/25000 rows...']);
    expect(file.records).toHaveLength(25_000);
    expect(file.records[24_999].rowIndex).toBe(25_001);
  });
});

// Faults of the plain mapping rules that this import does not have.
describe('CDR import: mapping safeguards', () => {
  it('never lets a fuzzy-only match replace a field filled by an exact match, nor a later empty cell clear one', async () => {
    const file = await importRows([
      ['Start Time', 'A Party', 'Cell ID', 'Serving Cell Info', 'B Party', 'Called', 'Call Type'],
      ['2024-03-01 10:15:00', '01712345678', '5678', 'VIP', '01812345678', '', 'MOC'],
      ['2024-03-01 10:16:00', '01712345678', '', 'VIP', '01812345678', '01912345678', 'MOC'],
    ]);
    const [first, second] = file.records;
    expect(first.CISTARTA).toBe('5678');
    expect(first.BPARTY).toBe('01812345678');
    // where the exact column is empty the fuzzy one may fill the field; a non-empty later column still wins
    expect(second.CISTARTA).toBe('VIP');
    expect(second.BPARTY).toBe('01912345678');
  });

  it('keeps a column named like a record key under a suffixed name', async () => {
    const file = await importRows([
      ['id', 'Start Time', 'A Party', 'B Party', 'Call Type', 'rowIndex', '__proto__', 'constructor'],
      ['R-1', '2024-03-01 10:15:00', '01712345678', '01812345678', 'MOC', 'seven', 'polluted', 'ctor'],
    ]);
    const record = file.records[0] as Record<string, unknown>;
    expect(record.id).toMatch(UUID);
    expect(record.rowIndex).toBe(2);
    expect(record['id (column)']).toBe('R-1');
    expect(record['rowIndex (column)']).toBe('seven');
    expect(record['__proto__ (column)']).toBe('polluted');
    expect(record['constructor (column)']).toBe('ctor');
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('keeps the first record of a header-less sheet that begins with a blank row', async () => {
    const sheet = sheetOf([[], ROW_A, ROW_B]);
    // The range starts at the first row holding a value.
    expect(sheet.rowNumbers).toEqual([2, 3]);
    const file = await importCdrFile({ name: 'x.xlsx' }, sheet, 'C');
    expect(file.records.map((r) => [r.rowIndex, r.BPARTY])).toEqual([[2, '01812345678'], [3, '01912345678']]);
  });

  it('reads the title row after a leading blank row as the header row', async () => {
    const file = await importCdrFile(
      { name: 'x.xlsx' },
      sheetOf([[], ['Call Type', 'B Party', 'A Party', 'Start Time'], ['MOC', '01812345678', '01712345678', '2024-03-01 10:15:00']]),
      'C',
    );
    expect(file.records[0]).toMatchObject({ USAGE_TYPE: 'MOC', APARTY: '01712345678', rowIndex: 3 });
  });
});

describe('CDR import: a headerless sheet whose last columns hold nothing', () => {
  it('still has every canonical column, so the grid shows the tower addresses placed in them', async () => {
    // The operator layout with its ADDRESS column empty in every row: the
    // reader reads the sheet only as wide as its values (13 columns).
    const rows = [ROW_A.slice(0, 13), ROW_B.slice(0, 13)];
    const file = await importRows(rows, 'noheader.xlsx');
    expect(file.headers).toEqual([...CANONICAL_CDR_FIELDS]);
    expect(file.records.map((r) => [r.APARTY, r.CISTARTA])).toEqual([['01712345678', '5678'], ['01712345678', '5679']]);
  });
});

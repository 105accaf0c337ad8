import { describe, expect, it } from 'vitest';
import {
  nextSmsGridSort, smsColumnHeading, smsColumnKey, smsExportFileName, smsExportTable, smsGridColumns, smsTitleLine, sortSmsRows,
} from './smsGridModel';
import type { SmsFile, SmsRecord } from './smsRecord';
import { parseSmsRows } from './smsImport';
import { SMS_DESCRIPTION } from './smsDescription';

const file = (id: string, headers: string[], records: SmsRecord[] = []): SmsFile => ({ id, name: `${id}.xlsx`, sourceName: id, headers, records });
let n = 0;
const sms = (over: Partial<SmsRecord>): SmsRecord => ({ id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2, Content: 'x', ...over });

describe('SMS grid columns', () => {
  it('ranks the default columns first and the rest in locale order, never showing the derived parties', () => {
    expect(smsGridColumns([file('a', ['START TIME', 'A PARTY', 'B PARTY', 'Initiator', 'recipient', 'Zone', 'cell'])], [])).toEqual([
      'A PARTY', 'B PARTY', 'cell', 'START TIME', 'Zone',
    ]);
    // The union over the selected files, first appearance first; an unselected file adds nothing.
    const files = [file('a', ['Direction', 'StartTime']), file('b', ['Message Content', 'Extra']), file('c', ['Other'])];
    expect(smsGridColumns(files, ['a', 'b'])).toEqual(['StartTime', 'Direction', 'Message Content', 'Extra']);
    expect(smsGridColumns([file('a', [])], [])).toEqual(['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'TEXT FORMAT', 'U T C OFFSET', 'fileName']);
  });

  it.each([
    ['StartTime', ' Start Time', 'Timestamp'],
    ['fileName', 'File Name', 'fileName'],
    ['Sender', ' Sender', 'PrimaryUserInRecord'],
    ['U T C OFFSET', ' U  T  C  O F F S E T', 'U T C OFFSET'],
    ['TEXT FORMAT', ' T E X T  F O R M A T', 'TEXT FORMAT'],
    ['Message Text', ' Message  Text', 'Content'],
    ['SMS Type', ' S M S  Type', 'OriginalDirection'],
    ['Cell Zone', ' Cell  Zone', 'Cell Zone'],
  ])('%j: heading %j, record key %j', (header, heading, key) => {
    expect(smsColumnHeading(header)).toBe(heading);
    expect(smsColumnKey(header)).toBe(key);
  });
});

describe('SMS grid sorting and export', () => {
  it('follows the click rule: a new Timestamp column newest first, again oldest first', () => {
    let s = nextSmsGridSort({ key: 'PrimaryUserInRecord', dir: 'asc' }, 'Timestamp');
    expect(s).toEqual({ key: 'Timestamp', dir: 'desc' });
    s = nextSmsGridSort(s, 'Timestamp');
    expect(s).toEqual({ key: 'Timestamp', dir: 'asc' });
    expect(nextSmsGridSort(s, 'Content')).toEqual({ key: 'Content', dir: 'asc' });
  });

  it('sorts by parsed time (unreadable = 0), texts in locale order, and reverses for descending', () => {
    const rows = [
      sms({ Timestamp: '2026-03-05 10:00:00', PrimaryUserInRecord: 'b' }),
      sms({ Timestamp: 'garbled', PrimaryUserInRecord: 'a' }),
      sms({ Timestamp: '2026-03-01T02:00:00.000Z', PrimaryUserInRecord: 'B' }),
      sms({ PrimaryUserInRecord: 'c' }),
    ];
    const ids = (key: string, dir: 'asc' | 'desc') => sortSmsRows(rows, { key, dir }).map((r) => rows.indexOf(r));
    expect(ids('Timestamp', 'desc')).toEqual([0, 2, 3, 1]);
    expect(ids('Timestamp', 'asc')).toEqual([1, 3, 2, 0]);
    expect(ids('PrimaryUserInRecord', 'asc')).toEqual([1, 0, 2, 3]);
  });

  it('exports the column texts as headers and names the file safely', () => {
    const r = sms({ Timestamp: '2026-03-05 10:00:00', PrimaryUserInRecord: '017', Content: 'hi' });
    expect(smsExportTable([r], ['StartTime', 'A Party', 'Message Content', 'U T C OFFSET'])).toEqual([['05/03/2026 10:00:00', '017', 'hi', 'N/A']]);
    expect(smsExportFileName('Case #5 (SMS)')).toBe('case__5__sms_.csv');
    expect(smsExportFileName(undefined)).toBe('sms_data_export.csv');
    expect(smsTitleLine(3, 'Rahim', true, 2)).toBe('SMS Records for Rahim (3)');
    expect(smsTitleLine(3, '', true, 2)).toBe('SMS Records for Selected File (3)');
    expect(smsTitleLine(7, undefined, false, 0)).toBe('SMS Records (7) (Across all files)');
  });
});

describe('SMS grid over an imported sheet', () => {
  it('shows each column what the import kept from it: the fields under their titles, other columns under their own', async () => {
    const headers = ['Date Time', 'A Party Number', 'B Party Number', 'SMS Type', 'Message Text', 'TEXT FORMAT', 'U T C OFFSET'];
    const { records, headers: kept } = await parseSmsRows([headers, ['2026-03-05 10:00:00', '017', '018', 'SMSMO', 'hello', 'UCS2', '+06:00']], { name: 'sms.xlsx' });
    const columns = smsGridColumns([file('a', kept, records)], []);
    const row = smsExportTable(records, columns)[0];
    const shown = Object.fromEntries(columns.map((c, i) => [c, row[i]]));
    expect(shown).toMatchObject({ 'Message Text': 'hello', 'TEXT FORMAT': 'UCS2', 'U T C OFFSET': '+06:00', 'A Party Number': '017', 'SMS Type': 'SMSMO' });
  });

  it('gives every title of the description the field it names, and the titles it disowns their own column', () => {
    for (const f of SMS_DESCRIPTION.fields) {
      for (const t of [f.title, ...f.spellings, ...(f.titles ?? [])]) expect(smsColumnKey(t), t).toBe(f.field);
      for (const t of f.notTitles ?? []) expect(smsColumnKey(t), t).toBe(t);
    }
  });
});

import { describe, expect, it } from 'vitest';
import { buildCSV } from '../base/exportUtils';
import { parseCsv } from './parseCsv';
import { parseWatchlistCsv, WATCHLIST_EXPORT_HEADERS, watchlistExportRows } from './watchlistCsv';
import type { WatchlistSuspect } from '../records/watchlistTypes';

describe('parseCsv', () => {
  it.each([
    ['a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['\ufeffName,Notes\n', [['Name', 'Notes']]],
    ['"x, y","say ""hi"""\n', [['x, y', 'say "hi"']]],
    ['"two\nlines",z\r\n"cr\r\nlf",w', [['two\nlines', 'z'], ['cr\r\nlf', 'w']]],
    ['a,,\n,', [['a', '', ''], ['', '']]],
    ['"",b', [['', 'b']]],
    ['', []],
  ])('%j', (text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });

  it('refuses an unterminated quoted cell', () => {
    expect(() => parseCsv('a,"b\nc')).toThrow();
  });
});

describe('watchlist CSV', () => {
  const suspects: WatchlistSuspect[] = [
    {
      id: '1',
      name: 'Karim "Boss", Jr.',
      msisdns: ['01711234567', '+8801911223344'],
      imeis: ['356789012345678'],
      notes: 'line one\nline two, with comma',
      createdAt: '2026-12-01T10:00:00.000Z',
    },
    { id: '2', name: '=HYPERLINK("x")', msisdns: [], imeis: ['86123456789012'], createdAt: '2026-12-02T10:00:00.000Z' },
    { id: '3', name: 'রহিম', msisdns: ['01811111111'], imeis: [], notes: '@home; -sleeper', createdAt: '2026-12-03T00:00:00.000Z' },
  ];

  it('reads back what the export writes', () => {
    const csv = buildCSV(watchlistExportRows(suspects), [...WATCHLIST_EXPORT_HEADERS]);
    expect(parseWatchlistCsv(csv)).toEqual(
      suspects.map((s) => {
        const r: Record<string, unknown> = { name: s.name, msisdns: s.msisdns, imeis: s.imeis };
        if (s.notes) r.notes = s.notes;
        return r;
      }),
    );
  });

  it('finds columns by words in any order, skips nameless and blank lines', () => {
    const csv = 'Notes, Suspect Name ,IMEI list,MSISDN\n\nx,,1,2\nnote, Ali ,111; ;222,  \n';
    expect(parseWatchlistCsv(csv)).toEqual([{ name: 'Ali', msisdns: [], imeis: ['111', '222'], notes: 'note' }]);
  });

  it.each([['MSISDN,IMEI\n1,2'], [''], ['\n\n']])('without a name column: %j', (csv) => {
    expect(() => parseWatchlistCsv(csv)).toThrow('CSV file must contain a "Name" column.');
  });
});

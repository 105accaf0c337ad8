import { describe, expect, it } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import type { WatchlistSuspect, CaseSuspect, InvestigationFile } from '../suspects';
import {
  buildWatchMap,
  cellText,
  datePresets,
  exportBaseName,
  gridColumns,
  nextSort,
  pageCount,
  sortRows,
  SOURCE_FILE_COLUMN,
  watchMarkOf,
  INITIAL_GRID_SORT,
} from './cdrGridModel';
import { parseDate } from '../base/dateUtils';
import { countRowsMade } from '../base/testing/rowsMade';
import { placedCase } from './testing/placedCase';
import { fieldReader } from './towerEnrichment';

const rec = (fields: Partial<CdrRecord>): CdrRecord =>
  ({
    id: Math.random().toString(36), sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2,
    START_DTTIME: '', PROVIDER_NAME: '', APARTY: '', BPARTY: '', CALL_DURATION: '', USAGE_TYPE: '', NETWORK_TYPE: '',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
    ...fields,
  }) as CdrRecord;
const file = (headers: string[]): CdrFile => ({ id: 'f', name: 'f.xlsx', sourceName: 'F', headers, records: [] });

describe('grid columns and cells', () => {
  it('resolves headers, orders canonical names first, then DATA_KB, then others alphabetically', () => {
    const cols = gridColumns([file(['Zeta', 'Cell ID', 'LAC', 'Data KB', 'A Party', 'alpha'])], false);
    expect(cols.map((c) => c.name)).toEqual(['APARTY', 'LACSTARTA', 'CISTARTA', 'DATA_KB', 'Zeta', 'alpha']);
    expect(cols[0].title).toBe('APARTY');
    expect(cols[3].title).toBe('DATA KB');
    expect(gridColumns([file([])], true).map((c) => c.name).slice(-2)).toEqual(['ADDRESS', 'Source File']);
  });

  it('shows dates formatted, the raw header as fallback, and "N/A" when missing', () => {
    const [date, zeta] = gridColumns([file(['Start Time', 'Zeta'])], false);
    const r = rec({ START_DTTIME: '2026-03-07 21:05:09', Zeta: 'z' });
    expect([cellText(r, date), cellText(r, zeta)]).toEqual(['07/03/2026 21:05:09', 'z']);
    expect(cellText(rec({}), zeta)).toBe('N/A');
  });
});

describe('sorting and paging', () => {
  const rows = [
    rec({ APARTY: 'b', CALL_DURATION: '120', START_DTTIME: '2026-03-01 10:00:00' }),
    rec({ APARTY: 'A', CALL_DURATION: '60', START_DTTIME: 'not a date' }),
    rec({ APARTY: 'c', CALL_DURATION: 'x', START_DTTIME: '2026-03-02 10:00:00' }),
  ];
  const timeOf = (r: CdrRecord) => parseDate(r.START_DTTIME)?.getTime() ?? NaN;
  const cols = gridColumns([file([])], false);
  const by = (column: string, direction: 'asc' | 'desc') =>
    sortRows(rows, { column, direction }, cols.find((c) => c.name === column), (i) => timeOf(rows[i])).map((r) => r.APARTY);

  it.each([
    ['START_DTTIME', 'desc', ['c', 'b', 'A']],
    ['CALL_DURATION', 'asc', ['c', 'A', 'b']],
    ['APARTY', 'asc', ['A', 'b', 'c']],
    ['APARTY', 'desc', ['c', 'b', 'A']],
  ] as const)('%s %s', (column, direction, expected) => {
    expect(by(column, direction)).toEqual(expected);
  });

  it('toggles a column ascending then descending; 41 rows make 3 pages', () => {
    expect(nextSort(INITIAL_GRID_SORT, 'APARTY')).toEqual({ column: 'APARTY', direction: 'asc' });
    expect(nextSort({ column: 'APARTY', direction: 'asc' }, 'APARTY')).toEqual({ column: 'APARTY', direction: 'desc' });
    expect(nextSort({ column: 'APARTY', direction: 'desc' }, 'APARTY').direction).toBe('asc');
    expect([pageCount(41), pageCount(40), pageCount(0)]).toEqual([3, 2, 1]);
  });

  it('builds export names from letters and digits', () => {
    expect(exportBaseName('Case File 1 (Rahim)')).toBe('case_file_1__rahim_');
    expect(exportBaseName(undefined)).toBe('data_view_export');
  });
});

describe('quick date presets', () => {
  it('counts back from 5 March in a non-leap year', () => {
    const p = Object.fromEntries(datePresets(new Date(2026, 2, 5, 9, 30)).map((x) => [x.label, [x.from, x.to]]));
    expect(p['Today']).toEqual(['2026-03-05', '2026-03-05']);
    expect(p['Last 7 Days']).toEqual(['2026-02-27', '2026-03-05']);
    expect(p['Last Month']).toEqual(['2026-02-01', '2026-02-28']);
    expect(p['This Month']).toEqual(['2026-03-01', '2026-03-05']);
    expect(datePresets(new Date(2026, 0, 10))[5]).toMatchObject({ from: '2025-12-01', to: '2025-12-31' });
  });
});

describe('watch marks', () => {
  const suspect = (name: string, msisdns: string[], imeis: string[] = []): WatchlistSuspect => ({
    id: name, name, msisdns, imeis, createdAt: '2026-01-01T00:00:00Z',
  });
  const caseFile = (caseName: string, s: Partial<CaseSuspect>): InvestigationFile =>
    ({
      caseName,
      suspects: [{ name: 'Jamal', msisdns: [], imeis: [], bkashNumbers: [], nagadNumbers: [], roketNumbers: [], voipNumbers: [], ...s }],
    }) as unknown as InvestigationFile;

  const map = buildWatchMap(
    [suspect('Rahim', ['01711223344'], [' 356789101234560 ']), suspect('Both', ['01819556677'])],
    [caseFile('Case 7', { msisdns: ['01819556677'], bkashNumbers: ['01713667788'] })],
  );

  it.each([
    ['an "880" variant as A party', { APARTY: '8801711223344' }, { suspectName: 'Rahim', source: 'watchlist' }],
    ['a "+880" B party through its normal form', { APARTY: '0999', BPARTY: '+8801711223344' }, { suspectName: 'Rahim', source: 'watchlist' }],
    ['the case mark over the watchlist', { APARTY: '8801819556677' }, { suspectName: 'Jamal', caseName: 'Case 7', source: 'investigation' }],
    ['a case bKash number', { BPARTY: '01713667788' }, { suspectName: 'Jamal', caseName: 'Case 7', source: 'investigation' }],
    ['a watched IMEI', { APARTY: '01500000000', IMEI: '356789101234560' }, { suspectName: 'Rahim', source: 'watchlist' }],
    ['a partly written number through the match rule', { APARTY: '711223344' }, { suspectName: 'Rahim', source: 'watchlist' }],
  ])('marks %s', (_name, fields, expected) => {
    expect(watchMarkOf(map, rec(fields))).toEqual(expected);
  });

  it('leaves other rows unmarked', () => {
    expect(watchMarkOf(map, rec({ APARTY: '01911000777', BPARTY: '01711223345' }))).toBeUndefined();
    expect(watchMarkOf(new Map(), rec({ APARTY: '01711223344' }))).toBeUndefined();
  });
});

describe('the sort over the store\'s placed list', () => {
  it.each([6, 61, Math.floor(Math.random() * 1e9)])('seed %i: the order of the copies, no placed record made', async (seed) => {
    const c = placedCase(seed, 900);
    const cols = gridColumns(c.files, true);
    for (const [list, copies] of [[c.list, c.copies], [c.filtered, c.filteredCopies]] as const) {
      const time = fieldReader(list, 'START_DTTIME');
      const times = Float64Array.from({ length: list.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
      for (const column of ['APARTY', 'ADDRESS', 'latitude', 'CALL_DURATION', 'START_DTTIME', SOURCE_FILE_COLUMN, 'NO_SUCH_COLUMN']) {
        for (const direction of ['asc', 'desc'] as const) {
          const col = cols.find((x) => x.name === column);
          const sort = { column, direction };
          const { result, made } = await countRowsMade(() => sortRows(list, sort, col, (i) => times[i]));
          expect(made, column).toBe(0);
          const ids = (rows: readonly CdrRecord[]) => Array.from({ length: rows.length }, (_, j) => fieldReader(rows, 'id')(j));
          expect(ids(result), `${column} ${direction}`).toEqual(ids(sortRows(copies, sort, col, (i) => times[i])));
        }
      }
    }
  });
});

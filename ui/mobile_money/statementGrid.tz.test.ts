import { describe, expect, it } from 'vitest';
import {
  amountOf, bkashTitle, cellText, exportBaseName, gridHeaders, NAGAD_AMOUNT_FIELDS, NAGAD_NUMERIC_FIELDS, NAGAD_TIME_FIELDS,
  nagadDefaultHeaders, nagadField, nagadGridRank, nagadTitle, orderColumns, sortRecords,
} from './statementGrid';
import { nagadRow, statementFile } from './testing/statementFixtures';

const rules = { timeFields: NAGAD_TIME_FIELDS, numericFields: NAGAD_NUMERIC_FIELDS, amountFields: NAGAD_AMOUNT_FIELDS };

describe('statement grid columns', () => {
  const a = statementFile('a', [], { headers: ['TXN_AMT', 'Zeta', 'TXN_DATE_TIME'] });
  const b = statementFile('b', [], { headers: ['Alpha', 'TXN_AMT'] });
  const c = statementFile('c', []);

  it('takes the active file\'s, the one selected file\'s, else the union of headers', () => {
    expect(gridHeaders([a, b], ['a', 'b'], 'b', nagadDefaultHeaders)).toEqual(['Alpha', 'TXN_AMT']);
    expect(gridHeaders([a, b], ['a'], null, nagadDefaultHeaders)).toEqual(['TXN_AMT', 'Zeta', 'TXN_DATE_TIME']);
    expect(gridHeaders([a, b], [], null, nagadDefaultHeaders)).toEqual(['TXN_AMT', 'Zeta', 'TXN_DATE_TIME', 'Alpha']);
    expect(gridHeaders([a, c], ['a', 'c'], null, nagadDefaultHeaders)).toEqual(expect.arrayContaining(['Zeta', ...nagadDefaultHeaders]));
  });

  it('puts the default columns first in their order and the others alphabetically', () => {
    expect(orderColumns(['Zeta', 'TXN_AMT', 'Alpha', 'TXN_DATE_TIME'], nagadGridRank)).toEqual(['TXN_DATE_TIME', 'TXN_AMT', 'Alpha', 'Zeta']);
  });

  it.each([
    ['TXN_DATE_TIME', 'TXN DATE TIME'], ['AVAILABLE_BLC_AFTER_TXN', 'AVAILABLE BLC AFTER TXN'], ['SI.', 'SI.'], ['txn_with_acc', 'TXN with ACC'],
  ])('titles %s as %s', (column, title) => {
    expect(nagadTitle(column)).toBe(title);
  });

  it('titles bKash columns by their field, else split at capitals', () => {
    expect([bkashTitle('Trx Id'), bkashTitle('transactedAmount'), bkashTitle('fileName'), bkashTitle('agentCode')])
      .toEqual(['Trx ID', 'Transacted Amount', 'Source File', 'Agent Code']);
  });
});

describe('statement grid cells and order', () => {
  it('shows times in the shared form, amounts with 2 decimals and absent values as N/A', () => {
    const r = nagadRow({ TXN_DATE_TIME: '2024-01-05 10:02:03', TXN_AMT: 1234.5, AVAILABLE_BLC_AFTER_TXN: undefined, REFERENCE: '  ' });
    expect(cellText(r, 'TXN_DATE_TIME', rules)).toBe('05/01/2024 10:02:03');
    expect(cellText(r, 'TXN_AMT', rules)).toBe('1234.50');
    expect(cellText(r, 'AVAILABLE_BLC_AFTER_TXN', rules)).toBe('N/A');
    expect(cellText(r, 'REFERENCE', rules)).toBe('N/A');
    expect(cellText(r, nagadField('TXN ID'), rules)).toBe(r.TXN_ID);
    expect([amountOf('৳1,250.00'), amountOf('500 tk'), amountOf('abc'), amountOf('')]).toEqual([1250, 500, null, null]);
  });

  it('sorts rows without an amount among amount 0 and rows without a reference last both ways', () => {
    const rows = [nagadRow({ TXN_AMT: 5, REFERENCE: 'b' }), nagadRow({ REFERENCE: undefined }), nagadRow({ TXN_AMT: 0, REFERENCE: 'A' }), nagadRow({ TXN_AMT: -1, REFERENCE: 'c' })];
    expect(sortRecords(rows, 'TXN_AMT', 'asc', rules).map((r) => r.TXN_AMT)).toEqual([-1, undefined, 0, 5]);
    expect(sortRecords(rows, 'REFERENCE', 'asc', rules).map((r) => r.REFERENCE)).toEqual(['A', 'b', 'c', undefined]);
    expect(sortRecords(rows, 'REFERENCE', 'desc', rules).map((r) => r.REFERENCE)).toEqual(['c', 'b', 'A', undefined]);
  });

  it('sorts times by the time they name, unreadable ones as 0', () => {
    const rows = [nagadRow({ TXN_DATE_TIME: '02/01/2024 10:00' }), nagadRow({ TXN_DATE_TIME: 'soon' }), nagadRow({ TXN_DATE_TIME: '2023-12-31 23:00:00' })];
    expect(sortRecords(rows, 'TXN_DATE_TIME', 'desc', rules).map((r) => r.TXN_DATE_TIME)).toEqual(['02/01/2024 10:00', '2023-12-31 23:00:00', 'soon']);
  });

  it('writes export names file-safe and lower-cased', () => {
    expect(exportBaseName('Case 12 (Dhaka)')).toBe('case_12__dhaka_');
  });
});

import { describe, expect, it } from 'vitest';
import { classifySheet, looksLikeChatExport, wrongPanelRefusal } from './sheetKinds';

const LAC_TITLES = ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address'];
const lacRow = (subscriber: string, cell: string) => ['2026-03-07 20:30:12', subscriber, '8801715000202', 'MOC', 20, '1200', cell, '357271142169833', ''];

describe('sheet kinds', () => {
  it('tells a LAC dump (one cell, many subscribers) from a CDR titled the same way (one subscriber, many cells)', () => {
    const dump = [LAC_TITLES, ...[1, 2, 3, 4].map((i) => lacRow(`88017930436${i}0`, '14845'))];
    const cdr = [LAC_TITLES, ...[1, 2, 3, 4].map((i) => lacRow('8801711223344', `1484${i}`))];
    expect(classifySheet(dump)?.kind).toBe('lac');
    expect(wrongPanelRefusal('cdr', dump)).toBe('This looks like a LAC/cell dump; drop it on the LAC/Cell panel.');
    expect(classifySheet(cdr)?.kind).toBe('cdr');
    expect(wrongPanelRefusal('cdr', cdr)).toBeNull();
  });

  it.each([
    // 9 of 10 rows for one subscriber over 2 cells: still a dump of those cells.
    ['a dump in which one subscriber dominates', 'lac', [...Array.from({ length: 9 }, (_, i) => lacRow('8801711223344', i % 2 ? '14845' : '14846')), lacRow('8801819000001', '14845')], null],
    // Every row one subscriber over many cells is read as a CDR by its rows, but not on the panel whose header it has.
    ['a dump-titled sheet of one subscriber, on the LAC panel', 'lac', [1, 2, 3, 4].map((i) => lacRow('8801711223344', `1484${i}`)), null],
    ['the same sheet on the CDR panel', 'cdr', [1, 2, 3, 4].map((i) => lacRow('8801711223344', `1484${i}`)), null],
    ['a dump on the CDR panel', 'cdr', [...Array.from({ length: 9 }, () => lacRow('8801711223344', '14845')), lacRow('8801819000001', '14846')], 'This looks like a LAC/cell dump; drop it on the LAC/Cell panel.'],
  ] as const)('%s', (_name, panel, rows, refusal) => {
    expect(wrongPanelRefusal(panel, [LAC_TITLES, ...rows])).toBe(refusal);
  });

  it('finds a statement header under title rows and leaves sheets it cannot place to the panel', () => {
    const nagad = [['Nagad Account Statement'], ['Account: 01711223344'], ['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN_AMT', 'TXN_TYPE_DR_CR']];
    expect(wrongPanelRefusal('cdr', nagad)).toBe('This looks like a Nagad statement; drop it on the Nagad panel.');
    expect(wrongPanelRefusal('nagad', nagad)).toBeNull();
    expect(wrongPanelRefusal('bkash', [['Zeit', 'Betrag'], ['x', 1]])).toBeNull();
  });

  it('reads a header-less CDR by the shape of its cells', () => {
    const rows = [1, 2, 3].map((i) => [`2026030107${i}321`, 'GP', '8801713667788', '8801933001010', '126', 'MTC', '3G']);
    expect(classifySheet(rows)).toMatchObject({ kind: 'cdr', by: 'shape' });
    expect(wrongPanelRefusal('bkash', rows)).toBe('This looks like a CDR workbook; drop it on the CDR panel.');
  });

  it.each([
    ['3/5/26, 1:45 PM - Rahim: Taka ready?\n3/5/26, 1:47 PM - Karim: Haan\n', true],
    ['[05/03/2026, 13:45:10] Rahim: Taka ready?\n[05/03/2026, 13:46:00] Karim: Haan', true],
    ['A Party,B Party,Message\n8801711,8801819,hi\n', false],
    ['', false],
  ])('chat export %#', (text, chat) => {
    expect(looksLikeChatExport(text)).toBe(chat);
  });
});

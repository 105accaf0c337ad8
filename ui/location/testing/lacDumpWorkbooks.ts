// Generated LAC/cell dump workbooks for the tests of the panel's reading:
// awkward numbers, Bengali texts, blank and "n/a" cells, a split day and time
// (even seeds), one field from two columns (seeds not divisible by 3),
// several sheets under one header row, columns the LAC fields do not know.
import { seededRandom } from '../../base/seededRandom';
import type { SheetRow } from '../../records/readSpreadsheet';
import { makeWorkbook, workbookBytes } from '../../records/testing/workbooks';

type Cell = SheetRow[number];

/** A workbook of one dump (over `sheets` sheets, each under the header row) and its rows. */
export function dumpWorkbook(seed: number, n: number, sheets = 1) {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const blankish = () => pick(['', 'n/a', 'N/A', ' n/a ']);
  const split = seed % 2 === 0;
  const twoColumns = seed % 3 !== 0;
  const columns: [string, () => Cell][] = [
    ['MSISDN', () => (r() < 0.3 ? 8801700000000 + Math.floor(r() * 300) : `88017${String(Math.floor(r() * 300)).padStart(8, '0')}`)],
    ['Other Party Number', () => (r() < 0.15 ? blankish() : r() < 0.1 ? 'অজানা নম্বর' : `০১৮${Math.floor(r() * 500)}`)],
    ['Call Duration', () => pick<Cell>([0.1 + 0.2, 1e21, -0, 2 ** 53 + 2, 12.5, '1,234 s', '7e2 sec', '', 'n/a', 1.5e-7, '٣٠'])],
    // One field from two columns: the exact title and another spelling of it.
    ['LAC', () => (r() < 0.2 ? blankish() : pick<Cell>([1201, '1202', ' 1203 ', 1.5e3]))],
    ...(twoColumns ? [['Location Area Code', () => (r() < 0.5 ? '' : pick<Cell>(['9001', 9002]))] as [string, () => Cell]] : []),
    ['Cell ID', () => (r() < 0.1 ? blankish() : pick<Cell>(['10001', 10002, '১০০০৩']))],
    ['IMEI', () => (r() < 0.05 ? '' : `35${String(Math.floor(r() * 1e6)).padStart(13, '0')}`)],
    ['Address', () => pick(['ঢাকা, মিরপুর ১০', 'চট্টগ্রাম', '', 'Road 7 "A"'])],
    ['মন্তব্য', () => (r() < 0.7 ? '' : pick(['সন্দেহজনক', 'N/A', 'x']))],
    ['id', () => (r() < 0.5 ? '' : `row-${Math.floor(r() * 9)}`)],
  ];
  const base = Date.UTC(2026, 2, 7, 18, 0, 0);
  if (split) {
    columns.push(['Call Date', () => (r() < 0.03 ? '' : new Date(Date.UTC(2026, 2, 7 + Math.floor(r() * 2))))]);
    columns.push(['Call Time', () => `${String(18 + Math.floor(r() * 5)).padStart(2, '0')}:${String(Math.floor(r() * 60)).padStart(2, '0')}:05`]);
  } else {
    const when = () => new Date(base + Math.floor(r() * 7200) * 1000);
    columns.push(['Date Time', () => (r() < 0.5 ? when() : r() < 0.9 ? when().toISOString().slice(0, 19).replace('T', ' ') : pick(['unknown', '']))]);
  }
  for (let i = columns.length - 1; i > 0; i--) {
    const j = Math.floor(r() * (i + 1));
    [columns[i], columns[j]] = [columns[j], columns[i]];
  }
  const header = columns.map(([h]) => h);
  const pages: Cell[][][] = Array.from({ length: sheets }, () => [header]);
  if (r() < 0.5) pages[0].unshift(['Tower dump of LAC 1201']);
  for (let i = 0; i < n; i++) {
    // The first sheet holds most rows, so its reading goes past the opening's batch.
    const share = i / n;
    const page = pages[share < 0.7 || sheets === 1 ? 0 : Math.min(sheets - 1, 1 + Math.floor(((share - 0.7) / 0.3) * (sheets - 1)))];
    if (r() < 0.02) page.push([]);
    page.push(columns.map(([, cell]) => cell()));
  }
  return { bytes: workbookBytes(makeWorkbook(...pages)), header };
}


// Generated CDR workbooks for the tests of the panel's reading: every
// header spelling the CDR fields hold (one drawn per field and seed, cased
// and spaced as operators write them), awkward numbers, Bengali texts, blank
// cells and rows, rows that give no record, a split day and time (seeds
// divisible by 3), second columns of one field, exact and loose (odd seeds),
// a data-volume column and one the CDR fields do not know (seeds of 1 after
// a multiple of 4: the others hold canonical fields alone), an optional
// title row above the header.
import { seededRandom } from '../../base/seededRandom';
import type { SheetRow } from '../../records/readSpreadsheet';
import { makeWorkbook, workbookBytes } from '../../records/testing/workbooks';
import { CDR_DESCRIPTION } from '../cdrDescription';

type Cell = SheetRow[number];

/** The header of one field for a seed: its `seed`-th spelling, cased by the seed. */
function spelling(spellings: readonly string[], seed: number, r: () => number): string {
  const s = spellings[seed % spellings.length];
  const cased = [s, s.toUpperCase(), s.replace(/(^|[ _])(\w)/g, (_m, a: string, b: string) => a + b.toUpperCase())];
  return cased[Math.floor(r() * cased.length)];
}

/** A one-sheet workbook (`sheets` > 1: the rows spread over as many sheets under the header) and its header. */
export function cdrWorkbook(seed: number, n: number, sheets = 1) {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const spell = (field: string) => spelling(CDR_DESCRIPTION.fields.find((f) => f.field === field)!.spellings, seed, r);
  const split = seed % 3 === 0;
  const shared = seed % 2 === 1;
  const extra = seed % 4 === 1;
  const base = Date.UTC(2026, 2, 7, 18, 0, 0);
  const when = () => new Date(base + Math.floor(r() * 7200) * 1000);
  const columns: [string, () => Cell][] = [
    [spell('APARTY'), () => (r() < 0.03 ? '' : r() < 0.3 ? 8801700000000 + Math.floor(r() * 30) : `88017${String(Math.floor(r() * 30)).padStart(8, '0')}`)],
    [spell('BPARTY'), () => (r() < 0.05 ? '' : r() < 0.1 ? 'অজানা নম্বর' : r() < 0.3 ? 8801800000000 + Math.floor(r() * 5000) : `০১৮${Math.floor(r() * 500)}`)],
    [spell('CALL_DURATION'), () => pick<Cell>([0.1 + 0.2, 1e21, -0, 2 ** 53 + 2, 12.5, '1,234 s', '7e2 sec', '', 30, 1.5e-7, '٣٠', ' 45 '])],
    [spell('USAGE_TYPE'), () => (r() < 0.03 ? '' : pick(['MOC', 'MTC', 'SMS-MO', 'SMS-MT', 'GPRS', ' moc ', 'ভয়েস']))],
    [spell('PROVIDER_NAME'), () => pick(['GP', 'Robi', '', 'বাংলালিংক'])],
    [spell('NETWORK_TYPE'), () => pick<Cell>(['4G', '3G', '', 2])],
    [spell('MCCSTARTA'), () => pick<Cell>([470, '470', ''])],
    [spell('MNCSTARTA'), () => pick<Cell>([1, '01', '03'])],
    [spell('LACSTARTA'), () => (r() < 0.1 ? '' : pick<Cell>([1201, '1202', ' 1203 ', 1.5e3]))],
    [spell('CISTARTA'), () => (r() < 0.1 ? '' : pick<Cell>(['10001', 10002, '১০০০৩']))],
    [spell('IMEI'), () => (r() < 0.05 ? '' : `35${String(Math.floor(r() * 1e6)).padStart(13, '0')}`)],
    [spell('IMSI'), () => (r() < 0.5 ? 470010000000000 + Math.floor(r() * 99) : '')],
    [spell('ADDRESS'), () => pick(['ঢাকা, মিরপুর ১০', 'চট্টগ্রাম', '', 'Road 7 "A"', 'n/a'])],
  ];
  if (extra) {
    columns.push([spell('DATA_KB'), () => pick<Cell>([0, 12.25, '', '1,024'])]);
    columns.push(['মন্তব্য', () => (r() < 0.7 ? '' : pick(['সন্দেহজনক', 'N/A', 'x']))]);
  }
  if (shared) {
    // Second columns of one field: another exact spelling, and looser ones that yield to the exact column.
    columns.push(['Site', () => (r() < 0.5 ? '' : pick(['সাইট ৪', 'Site 9']))]);
    columns.push(['Dialled B Party No', () => (r() < 0.6 ? '' : pick<Cell>(['8801900000001', 8801900000002]))]);
    columns.push(['Cell Site Name', () => (r() < 0.5 ? '' : pick(['MIRPUR-1', 'CTG-3']))]);
  }
  if (split) {
    // A day cell is a calendar day: local midnight, as a workbook's date cell is read in any zone.
    columns.push(['Call Date', () => (r() < 0.03 ? '' : new Date(2026, 2, 7 + Math.floor(r() * 2)))]);
    columns.push(['Call Time', () => `${String(18 + Math.floor(r() * 5)).padStart(2, '0')}:${String(Math.floor(r() * 60)).padStart(2, '0')}:05`]);
  } else {
    columns.push([spell('START_DTTIME'), () => (r() < 0.5 ? when() : r() < 0.95 ? when().toISOString().slice(0, 19).replace('T', ' ') : pick(['unknown', '']))]);
  }
  for (let i = columns.length - 1; i > 0; i--) {
    const j = Math.floor(r() * (i + 1));
    [columns[i], columns[j]] = [columns[j], columns[i]];
  }
  const header = columns.map(([h]) => h);
  const pages: Cell[][][] = Array.from({ length: sheets }, () => [header]);
  if (r() < 0.5) pages[0].unshift(['Call records of 8801700000000']);
  for (let i = 0; i < n; i++) {
    const page = pages[Math.min(sheets - 1, Math.floor((i / n) * sheets))];
    // Blank rows: no cells at all, or cells of empty text.
    if (r() < 0.02) page.push(r() < 0.5 ? [] : columns.map(() => ''));
    page.push(columns.map(([, cell]) => cell()));
  }
  return { bytes: workbookBytes(makeWorkbook(...pages)), header };
}

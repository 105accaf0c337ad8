// Generated SMS and IPDR sheets for the checks that a store's files kept as
// columns read as the records made one object per row: every header
// spelling the sources' descriptions hold, a field now and then in two
// columns (a row whose later column fills it first keeps its own key
// order), blank and "n/a" cells, numbers and dates where texts are looked
// for, a day and a time of day in two columns, columns the fields do not
// know kept under their title, title lines above the header, blank rows.
import { seededRandom } from '../../base/seededRandom';
import type { SheetRow } from '../../records/readSpreadsheet';
import { SMS_DESCRIPTION } from '../../sms';
import { IPDR_DESCRIPTION } from '../../ipdr';
import type { FieldDescription } from '../../records/sourceDescription';

export type RecordSheetKind = 'sms' | 'ipdr';

type Cell = SheetRow[number];
type Random = () => number;

const pick = <T>(r: Random, xs: readonly T[]): T => xs[Math.floor(r() * xs.length)];
const pad2 = (n: number) => String(n).padStart(2, '0');
const phone = (r: Random): Cell => {
  const n = `8801${7 + Math.floor(r() * 3)}${String(Math.floor(r() * 1e8)).padStart(8, '0')}`;
  return pick(r, [n, Number(n), ` ${n} `, `+${n}`, '', 'n/a', '০১৭১১০০০১১১']);
};
const when = (r: Random): Cell =>
  r() < 0.5
    ? new Date(Date.UTC(2024, 2, 1 + Math.floor(r() * 20), Math.floor(r() * 24), Math.floor(r() * 60), Math.floor(r() * 60)))
    : pick(r, [`2024-03-${pad2(1 + Math.floor(r() * 20))} ${pad2(Math.floor(r() * 24))}:15:00`, 'garbled', '', 'N/A', '07/03/2024 10:00']);
const number = (r: Random): Cell => pick(r, [Math.floor(r() * 90_000), '1,234', '12 kb', '', 'n/a', -0, 7.25, String(Math.floor(r() * 500))]);
const text = (r: Random, words: readonly string[]): Cell => pick(r, [...words, '', 'n/a', ' padded ', 42]);

/** The cell of a field of a kind's description, by the field's kind. */
function cellOf(kind: RecordSheetKind, f: FieldDescription<string>, r: Random): Cell {
  if (f.kind === 'time') return when(r);
  if (f.kind === 'number') return number(r);
  if (f.kind === 'identifier') return kind === 'ipdr' && /IP$/.test(f.field) ? pick(r, ['10.0.0.1', '157.240.1.35', '142.250.0.1', '', 'n/a']) : phone(r);
  if (f.field === 'OriginalDirection') return pick(r, ['SMSMO', 'SMSMT', 'smsmt', 'smsmo', 'Other', '', 'কল']);
  if (f.field === 'Content') return r() < 0.08 ? '' : text(r, ['hello', 'Cash in Tk 500', 'নগদ ক্যাশ ইন', 'OTP 1234', 'call me']);
  return text(r, ['Facebook', 'WhatsApp', 'www.example.com', 'Social', 'Video']);
}

interface Column {
  header: string;
  cell: (r: Random) => Cell;
}

/** The fields every sheet of the kind holds, so it is taken as the kind's: the rest come and go. */
const ALWAYS: Record<RecordSheetKind, readonly string[]> = {
  sms: ['Content', 'PrimaryUserInRecord'],
  ipdr: ['serverIP', 'uplinkTrafficByte'],
};

/** Columns the fields do not know, kept under their title (and an "id" column the record's own keys stand beside). */
const UNKNOWN: Record<RecordSheetKind, readonly string[]> = {
  sms: ['Text Format', 'Operator Note', 'U T C OFFSET'],
  ipdr: ['Operator Note', 'Cell Name', 'ID', 'Row Index'],
};

/** A generated sheet of the kind: its rows from the first, as a workbook holds them. */
export function recordSheet(kind: RecordSheetKind, seed: number, n: number): SheetRow[] {
  const r = seededRandom(seed);
  const description = kind === 'sms' ? SMS_DESCRIPTION : IPDR_DESCRIPTION;
  const columns: Column[] = [];
  let split = false;
  for (const f of description.fields as readonly FieldDescription<string>[]) {
    if (kind === 'sms' && (f.field === 'Initiator' || f.field === 'Recipient') && r() < 0.7) continue;
    const always = ALWAYS[kind].includes(f.field);
    if (!always && r() < 0.3) continue;
    // The first spelling for the fields the kind is known by; any spelling for the others.
    const header = always ? f.spellings[0] : pick(r, f.spellings);
    if (f.kind === 'time' && !split && r() < 0.3) {
      // A day and a time of day in two columns, read as one time.
      split = true;
      columns.push({ header: 'Session Date', cell: (rr) => (rr() < 0.05 ? '' : `2024-03-${pad2(1 + Math.floor(rr() * 20))}`) });
      columns.push({ header, cell: (rr) => (rr() < 0.05 ? '' : `${pad2(Math.floor(rr() * 24))}:${pad2(Math.floor(rr() * 60))}:00`) });
      continue;
    }
    columns.push({ header, cell: (rr) => cellOf(kind, f, rr) });
    // Now and then the field in a second column under another spelling.
    if (!always && f.spellings.length > 1 && r() < 0.2) {
      const other = f.spellings.find((s) => s !== header)!;
      columns.push({ header: other, cell: (rr) => (rr() < 0.6 ? '' : cellOf(kind, f, rr)) });
    }
  }
  for (const h of UNKNOWN[kind]) if (r() < 0.6) columns.push({ header: h, cell: (rr) => text(rr, ['UCS2', 'GSM', 'x']) });
  // Columns in a shuffled order.
  for (let i = columns.length - 1; i > 0; i--) {
    const j = Math.floor(r() * (i + 1));
    [columns[i], columns[j]] = [columns[j], columns[i]];
  }
  const rows: SheetRow[] = [];
  const titles = Math.floor(r() * 3);
  for (let t = 0; t < titles; t++) rows.push([t === 0 ? `${kind.toUpperCase()} records` : 'Period: 01-03-2024 to 20-03-2024']);
  rows.push(columns.map((c) => c.header));
  for (let i = 0; i < n; i++) {
    if (r() < 0.03) rows.push(columns.map(() => ''));
    rows.push(columns.map((c) => c.cell(r)));
  }
  return rows;
}

/** Search terms, numbers and words a filter of the kind may ask for, drawn from what the sheets hold. */
export function filterWords(r: Random): string {
  return pick(r, ['', '', 'hel', 'CASH', '017', '৭', 'নগদ', 'face', '10.0', '157', 'x', 'n/', '8801', 'www', '500', '\u0000']);
}

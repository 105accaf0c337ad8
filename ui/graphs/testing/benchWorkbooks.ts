// Synthetic workbooks for the link-graph benchmarks.
import { utils, write } from '@e965/xlsx';
import { layoutCase } from './layoutCase';

export const pad = (n: number) => String(n).padStart(2, '0');

export const A_PARTIES = 5;

/** Five A-party numbers calling `nodes - 5` distinct numbers, each twice, with a few calls between A-parties. */
export function cdrWorkbook(nodes: number): Buffer {
  const rows: unknown[][] = [['Start Time', 'Provider', 'A Party', 'B Party', 'Duration', 'Usage Type', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address']];
  const a = (i: number) => `8801711${String(100000 + i)}`;
  let k = 0;
  const push = (from: string, to: string) => {
    const t = new Date(Date.UTC(2026, 2, 1) + k * 37_000);
    rows.push([
      `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())} ${pad(t.getUTCHours())}:${pad(t.getUTCMinutes())}:${pad(t.getUTCSeconds())}`,
      'Grameenphone', from, to, (k * 37) % 900, ['MOC', 'MTC', 'SMSMO', 'SMSMT'][k % 4], '4G', 470, 1, 10_000 + (k % 60), 100_000 + ((k * 13) % 600),
      '356938035643809', '470010123456789', '',
    ]);
    k++;
  };
  for (let i = 0; i < nodes - A_PARTIES; i++) {
    const b = `88018${String(10_000_000 + i)}`;
    push(a(i % A_PARTIES), b);
    push(a((i * 7) % A_PARTIES), b);
  }
  for (let i = 0; i < A_PARTIES; i++) push(a(i), a((i + 1) % A_PARTIES));
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { dense: true }), 'CDR');
  return write(book, { type: 'buffer', bookType: 'xlsx', compression: true }) as Buffer;
}


/** The numbers of `cdrWorkbook(nodes)`, A-parties first. */
export function cdrWorkbookNumbers(nodes: number): string[] {
  const out: string[] = [];
  for (let i = 0; i < A_PARTIES; i++) out.push(`8801711${String(100000 + i)}`);
  for (let i = 0; i < nodes - A_PARTIES; i++) out.push(`88018${String(10_000_000 + i)}`);
  return out;
}

/**
 * A case-shaped CDR workbook (`layoutCase`): one subscriber per 125 numbers,
 * each with contacts of its own and some shared, three or four records per
 * pair in turning usage types.
 */
export function cdrCaseWorkbook(nodes: number): Buffer {
  const rows: unknown[][] = [['Start Time', 'Provider', 'A Party', 'B Party', 'Duration', 'Usage Type', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address']];
  let k = 0;
  for (const e of layoutCase(nodes).edges) {
    for (let r = 0; r < 3 + (k % 2); r++) {
      const t = new Date(Date.UTC(2026, 2, 1) + k * 37_000);
      rows.push([
        `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())} ${pad(t.getUTCHours())}:${pad(t.getUTCMinutes())}:${pad(t.getUTCSeconds())}`,
        'Grameenphone', e.source, e.target, (k * 37) % 900, ['MOC', 'MTC', 'SMSMO', 'SMSMT'][k % 4], '4G', 470, 1, 10_000 + (k % 60), 100_000 + ((k * 13) % 600),
        '356938035643809', '470010123456789', '',
      ]);
      k++;
    }
  }
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { dense: true }), 'CDR');
  return write(book, { type: 'buffer', bookType: 'xlsx', compression: true }) as Buffer;
}

/**
 * A two-cell tower dump: `records` visits, a number for every 1.3 records
 * (a fifth of them seen at both cells), each with a handset of its own:
 * about 300,000 nodes at 194,675 records.
 */
export function towerDumpWorkbook(records: number): Buffer {
  const rows: unknown[][] = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address']];
  const numbers = Math.round(records / 1.3);
  for (let i = 0; i < records; i++) {
    const p = i < numbers ? i : (i * 7) % numbers;
    const cell = i < numbers ? p % 2 : (p + 1) % 2;
    rows.push([`07/03/2026 ${pad(i % 24)}:${pad(i % 60)}:00`, `8801${String(700000000 + p)}`, '', 'MOC', 30, '1200', String(14845 + cell), `35${String(1_000_000_000_000 + p)}`, '']);
  }
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { dense: true }), 'LAC');
  return write(book, { type: 'buffer', bookType: 'xlsx', compression: true }) as Buffer;
}

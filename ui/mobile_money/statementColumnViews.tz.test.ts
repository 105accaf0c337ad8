// The statement views over a file kept as columns read what they read over
// the same records made whole: the dashboards (totals, days, balances,
// parties), the statement accounts, the grid's sorts and its export's cell texts, on generated
// Nagad and bKash statements with amounts written with separators.
import { describe, expect, it } from 'vitest';
import type { SheetRow } from '../records/readSpreadsheet';
import type { SheetReading } from '../records/streamedSheet';
import { readAllRows } from '../records/streamedSheet';
import { fileRowsOf, rowRecords } from '../records/rowColumns';
import { countRowsMade } from '../base/testing/rowsMade';
import { withFileIds } from '../records/rowColumnsFill';
import { bkashReading, nagadReading } from './statementParsers';
import { bkashDashboard, nagadDashboard } from './statementDashboard';
import { bkashStatementAccounts, nagadStatementAccounts } from './statementAccounts';
import {
  BKASH_AMOUNT_FIELDS, BKASH_NUMERIC_FIELDS, BKASH_TIME_FIELDS, bkashGridHeaders, cellText, NAGAD_AMOUNT_FIELDS, NAGAD_NUMERIC_FIELDS,
  NAGAD_TIME_FIELDS, sortRecords,
} from './statementGrid';
import { randomFrom } from '../base/testing/randomFrom';

const pad2 = (n: number) => String(n).padStart(2, '0');
type Rec = Record<string, unknown> & { id: string };

function statement(kind: 'nagad' | 'bkash', seed: number, n: number): SheetRow[] {
  const rng = randomFrom(seed);
  const phone = () => `017${String(rng.int(200)).padStart(8, '0')}`;
  const amount = () => rng.pick([`${rng.int(90_000).toLocaleString('en-US')}.${pad2(rng.int(100))}`, `৳ ${rng.int(5000)}`, `Tk. ${rng.int(900)}.50`, rng.int(100_000) / 100, '']);
  const when = () => (rng.chance(0.05) ? '' : `2024-03-${pad2(1 + rng.int(28))} ${pad2(rng.int(24))}:${pad2(rng.int(60))}:00`);
  const rows: SheetRow[] = [];
  if (kind === 'nagad') {
    rows.push(['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS']);
    for (let i = 0; i < n; i++) {
      rows.push([String(i + 1), when(), `TX${i}`, rng.pick(['Send Money', 'Cash In', 'Cash Out', '']), rng.chance(0.1) ? '' : '01711223344', phone(), rng.pick(['App', 'USSD', '']), rng.chance(0.5) ? '' : `ref ${i}`, rng.pick(['CR', 'DR', 'Credit', 'x']), amount(), amount(), 'Success']);
    }
  } else {
    rows.push(['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance']);
    for (let i = 0; i < n; i++) {
      rows.push([String(i + 1), `B${i}`, when(), rng.pick(['Send Money', 'Cash In', 'Payment Received', 'Airtime Topup']), rng.chance(0.5) ? '01819556677' : phone(), rng.chance(0.5) ? '01819556677' : phone(), rng.chance(0.5) ? '' : 'Shop', '', amount(), String(rng.int(20)), amount()]);
    }
  }
  return rows;
}

async function bothWays(kind: 'nagad' | 'bkash', seed: number, n: number): Promise<{ kept: Rec[]; whole: Rec[] }> {
  const rows = statement(kind, seed, n);
  const read = (asColumns: boolean) => (kind === 'nagad' ? nagadReading('s.xlsx', rows, asColumns) : bkashReading('s.xlsx', rows, asColumns)) as unknown as SheetReading<Rec>;
  const columns = read(true);
  const objects = read(false);
  await readAllRows(columns, rows, undefined, 512);
  await readAllRows(objects, rows, undefined, 512);
  let byte = seed;
  const kept = withFileIds<Rec>(columns.records, 'F', (b) => b.forEach((_, i) => (b[i] = (byte = (Math.imul(byte, 1664525) + 1013904223) >>> 0) >>> 24)))!;
  const whole = objects.records.map((r, i) => ({ ...r, id: kept[i].id, sourceFileId: 'F' }));
  return { kept, whole };
}

describe('statement views over a file kept as columns', () => {
  it.each([['nagad', 1], ['nagad', 2], ['bkash', 3], ['bkash', 4]] as const)('%s, seed %i', async (kind, seed) => {
    const { kept, whole } = await bothWays(kind, seed, 1500);
    expect(kept.length).toBe(whole.length);
    expect(JSON.stringify(kept)).toBe(JSON.stringify(whole));
    // A list over the same columns none of whose records is made yet.
    const unread = rowRecords<Rec>(fileRowsOf(kept)!);
    const { result: dashboard, made } = await countRowsMade(() => (kind === 'nagad' ? nagadDashboard(unread as never) : bkashDashboard(unread as never)));
    // Read by place: the dashboard makes no record of a file kept as columns.
    expect(made).toBe(0);
    expect(dashboard).toStrictEqual(kind === 'nagad' ? nagadDashboard(whole as never) : bkashDashboard(whole as never));
    // The statement accounts, each with its rows: the same rows, and every row once.
    const accounts = kind === 'nagad' ? nagadStatementAccounts(kept as never) : bkashStatementAccounts(kept as never);
    expect(accounts).toStrictEqual(kind === 'nagad' ? nagadStatementAccounts(whole as never) : bkashStatementAccounts(whole as never));
    expect(accounts.reduce((n, a) => n + a.records.length, 0)).toBe(kept.length);
    expect(new Set(accounts.flatMap((a) => a.records.map((r) => r.id))).size).toBe(kept.length);
    const rules = kind === 'nagad'
      ? { timeFields: NAGAD_TIME_FIELDS, amountFields: NAGAD_AMOUNT_FIELDS, numericFields: NAGAD_NUMERIC_FIELDS }
      : { timeFields: BKASH_TIME_FIELDS, amountFields: BKASH_AMOUNT_FIELDS, numericFields: BKASH_NUMERIC_FIELDS };
    const columns = kind === 'nagad' ? Object.keys(whole[0]) : bkashGridHeaders;
    for (const field of columns) {
      for (const dir of ['asc', 'desc'] as const) {
        const got = sortRecords(kept, field, dir, rules);
        const want = sortRecords(whole, field, dir, rules);
        expect(JSON.stringify(got), `${field} ${dir}`).toBe(JSON.stringify(want));
        expect(got.map((r) => columns.map((c) => cellText(r, c, rules)))).toEqual(want.map((r) => columns.map((c) => cellText(r, c, rules))));
      }
    }
  });
});

// Benchmark of the statement parsers and the fraud pool. Prints figures;
// asserts nothing. Run: npx vitest run --config ../bench/mobile-money.vitest.config.mjs
import { it } from 'vitest';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { sheetBytes } from '../../records/testing/workbooks';
import { parseExcelFromBuffer } from '../../records/readSpreadsheet';
import { bkashFromRows, nagadFromRows } from '../statementParsers';
import { normalizeMfsTransactions, runFraudRules } from '../../fraud';
import type { BkashRecord, NagadRecord } from '../statementRecords';

const ROWS = Number(process.env.STATEMENT_ROWS ?? 50_000);
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
const stamp = (i: number) => {
  const minute = i * 7;
  const day = 1 + Math.floor(minute / 1440) % 28;
  return `2026-03-${pad(day)} ${pad(Math.floor((minute % 1440) / 60))}:${pad(minute % 60)}:00`;
};
const account = (i: number) => `017${pad(i % 400, 8)}`;

function nagadRows(n: number): unknown[][] {
  const rows: unknown[][] = [
    ['Nagad Account Statement'],
    ['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS'],
  ];
  for (let i = 0; i < n; i++) {
    rows.push([i + 1, stamp(i), `N${i}`, i % 3 ? 'Send Money' : 'Cash In', '01711223344', account(i), 'APP', '', i % 3 ? 'DR' : 'CR', `${(i % 900) * 10 + 50}.00`, `${i % 5000}.50`, 'Success']);
  }
  return rows;
}

function bkashRows(n: number): unknown[][] {
  const rows: unknown[][] = [['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance']];
  for (let i = 0; i < n; i++) {
    rows.push([i + 1, `B${i}`, stamp(i), i % 2 ? 'Send Money' : 'Cash In', account(i), account(i + 7), '', '', `৳${(i % 700) * 10 + 20}`, 0, i % 9000]);
  }
  return rows;
}

async function timeParse(label: string, rows: unknown[][], parse: (name: string, rows: unknown[][]) => Promise<{ records: unknown[] }>) {
  const bytes = sheetBytes(rows);
  const t0 = performance.now();
  const sheet = parseExcelFromBuffer(bytes);
  const t1 = performance.now();
  // The longest stretch without a turn of the event loop while records are built (the sheet itself is read on the worker in the window).
  let last = performance.now();
  let longest = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 1);
  const h = monitorEventLoopDelay({ resolution: 1 });
  h.enable();
  last = performance.now();
  const { records } = await parse(`${label}.xlsx`, sheet.fullSheet);
  longest = Math.max(longest, performance.now() - last);
  clearInterval(timer);
  h.disable();
  const t2 = performance.now();
  console.log(
    `${label} ${ROWS.toLocaleString('en-US')} rows (${(bytes.byteLength / 1_048_576).toFixed(1)} MB .xlsx): ` +
      `sheet read ${(t1 - t0).toFixed(0)} ms (worker in the window), records ${(t2 - t1).toFixed(0)} ms, total ${(t2 - t0).toFixed(0)} ms, ` +
      `${records.length.toLocaleString('en-US')} records, longest main-thread block ${longest.toFixed(1)} ms (event-loop delay max ${(h.max / 1e6).toFixed(1)} ms)`,
  );
}

function poolInput(n: number): { bkash: BkashRecord[]; nagad: NagadRecord[] } {
  const bkash: BkashRecord[] = [];
  const nagad: NagadRecord[] = [];
  const iso = (i: number) => new Date(Date.UTC(2026, 2, 1) + i * 41_000).toISOString();
  for (let i = 0; i < n; i++) {
    const base = { id: `r${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i };
    if (i % 2) {
      bkash.push({ ...base, trxId: `B${i}`, transactionDate: iso(i), sender: account(i), receiver: account(i * 13 + 1), transactedAmount: (i % 60) * 1000 + 500, transactionDirection: i % 4 === 1 ? 'CREDIT' : 'DEBIT', trxType: 'Send Money' });
    } else {
      nagad.push({ ...base, TXN_ID: `N${i}`, TXN_DATE_TIME: iso(i), STATEMENT_FOR_ACC: account(i), TXN_WITH_ACC: account(i * 7 + 3), TXN_AMT: (i % 45) * 1000 + 200, TXN_TYPE_DR_CR: i % 4 === 0 ? 'CREDIT' : 'DEBIT', TXN_TYPE: 'Cash Out' });
    }
  }
  return { bkash, nagad };
}

/** Median time of pool + rules per size; the sizes alternate so load and collector pauses hit both alike. */
function timePools(sizes: number[], rounds = 7): number[] {
  const inputs = sizes.map(poolInput);
  const times = sizes.map(() => [] as number[]);
  const signals = sizes.map(() => 0);
  for (let round = 0; round < rounds; round++) {
    inputs.forEach(({ bkash, nagad }, k) => {
      const t0 = performance.now();
      signals[k] = runFraudRules(normalizeMfsTransactions(bkash, nagad, [])).length;
      times[k].push(performance.now() - t0);
    });
  }
  return sizes.map((n, k) => {
    const median = times[k].sort((a, b) => a - b)[Math.floor(rounds / 2)];
    console.log(`pool + rules, ${n.toLocaleString('en-US')} transactions: ${median.toFixed(0)} ms (median of ${rounds}), ${signals[k].toLocaleString('en-US')} signals`);
    return median;
  });
}

it('statement parsers and fraud pool', async () => {
  console.log(`Statement and fraud benchmark: Node ${process.version}`);
  await timeParse('Nagad', nagadRows(ROWS), nagadFromRows);
  await timeParse('bKash', bkashRows(ROWS), bkashFromRows);
  const [a, b] = timePools([50_000, 100_000]);
  console.log(`ratio 100,000 / 50,000: ${(b / a).toFixed(2)} (2 means linear)`);
});

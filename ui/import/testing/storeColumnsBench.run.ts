// Benchmark of the VoIP and statement files kept as columns against the same
// readings making every record whole: the heap the store's file holds after a
// full collection, the time from the reader's rows to the file the store gets
// (the panel's naming included), and the store's first filter, distinct
// values and date range or statistics over it. Prints figures; asserts nothing.
// Run: bench/store-columns (STORE_BENCH_ROWS, 300,000 by default).
import { it } from 'vitest';
import type { SheetRow } from '../../records/readSpreadsheet';
import { readAllRows, type SheetReading } from '../../records/streamedSheet';
import { uniqueFieldValues } from '../../records/fileStoreState';
import { fileRowsOf } from '../../records/rowColumns';
import { giveFileIds } from '../streamedUploads';
import { filterVoipRecords, computeVoipDashboardStats, initialVoipFilterState, voipReading, type VoipRecord } from '../../chat_voip';
import {
  bkashReading, bkashTimeText, filterBkashRecords, filterNagadRecords, initialBkashFilterState, initialNagadFilterState, nagadReading,
  nagadTimeText, statementDateRange, type BkashRecord, type NagadRecord,
} from '../../mobile_money';

const ROWS = Number(process.env.STORE_BENCH_ROWS ?? 300_000);
const gc = (globalThis as { gc?: () => void }).gc;
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
const stamp = (i: number) => {
  const minute = i * 3;
  return `2026-03-${pad(1 + (Math.floor(minute / 1440) % 28))} ${pad(Math.floor((minute % 1440) / 60))}:${pad(minute % 60)}:${pad(i % 60)}`;
};
const account = (i: number) => `017${pad(i % 4000, 8)}`;

function nagadRows(n: number): SheetRow[] {
  const rows: SheetRow[] = [['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS']];
  for (let i = 0; i < n; i++) {
    rows.push([String(i + 1), stamp(i), `N${i}`, i % 3 ? 'Send Money' : 'Cash In', '01711223344', account(i * 7), 'APP', i % 5 ? '' : `ref ${i % 100}`, i % 3 ? 'DR' : 'CR', `${((i % 900) * 10 + 50).toLocaleString('en-US')}.00`, `${i % 50_000}.50`, 'Success']);
  }
  return rows;
}

function bkashRows(n: number): SheetRow[] {
  const rows: SheetRow[] = [['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance']];
  for (let i = 0; i < n; i++) {
    rows.push([String(i + 1), `B${i}`, stamp(i), i % 2 ? 'Send Money' : 'Cash In', account(i), account(i * 13 + 7), i % 4 ? '' : 'Shop', '', `৳${(i % 700) * 10 + 20}`, String(i % 20), String(i % 90_000)]);
  }
  return rows;
}

function voipRows(n: number): SheetRow[] {
  const rows: SheetRow[] = [['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)']];
  for (let i = 0; i < n; i++) {
    const other = account(i * 11 + 3);
    rows.push([stamp(i), account(i % 300), i % 3 ? `Outgoing call to 88${other} (IMO)` : `Incoming call from 88${other} (WhatsApp)`, `10.0.${i % 40}.${(i * 7) % 50}`, `${i % 45}.5 min`]);
  }
  return rows;
}

/** The heap in use after full collections, typed arrays' bytes (kept outside the heap) included. */
const heap = () => {
  gc?.();
  gc?.();
  const m = process.memoryUsage();
  return m.heapUsed + m.arrayBuffers;
};
const mb = (bytes: number) => `${(bytes / 1_048_576).toFixed(0)} MB`;
const ms = (t: number) => `${t.toFixed(0)} ms`;

interface Run<R> {
  label: string;
  reading: (rows: readonly SheetRow[], asColumns: boolean) => SheetReading<R>;
  /** The store's first filter over the file, its distinct values of one field, and its date range (statements) or statistics (VoIP). */
  views: (records: R[]) => { filter: () => unknown; distinct: () => unknown; overview: () => unknown };
}

async function measure<R extends { id: string; sourceFileId: string; fileName: string; rowIndex: number }>(run: Run<R>, make: (n: number) => SheetRow[], asColumns: boolean) {
  // Rows of their own for each run. The texts a record shares with its row
  // count for neither form: what is measured is what the records add.
  // Flat strings, as a reader's are (a text made by joining parts is flattened when first read, which frees its parts).
  const rows = JSON.parse(JSON.stringify(make(ROWS))) as SheetRow[];
  await new Promise((resolve) => setTimeout(resolve, 0));
  const before = heap();
  const t0 = performance.now();
  let reading: SheetReading<R> | null = run.reading(rows.slice(0, 200), asColumns);
  // In the reader's batches' pieces, with no pause: the work alone.
  await readAllRows(reading, rows, undefined, 512, async () => {});
  const records: R[] = await giveFileIds(reading.records, 'F');
  reading = null;
  const t1 = performance.now();
  // No record has been read yet: nothing is held for a moment by a weak reference.
  const held = heap() - before;
  const views = run.views(records);
  const f0 = performance.now();
  views.filter();
  const f1 = performance.now();
  views.distinct();
  const f2 = performance.now();
  views.overview();
  const f3 = performance.now();
  console.log(
    `${run.label}, ${fileRowsOf(records) ? 'columns' : 'objects'}: ${records.length.toLocaleString('en-US')} records in ${ms(t1 - t0)}, heap held ${mb(held)}; ` +
      `first filter ${ms(f1 - f0)}, distinct values ${ms(f2 - f1)}, ${run.label === 'VoIP' ? 'statistics' : 'date range'} ${ms(f3 - f2)}`,
  );
  return { time: t1 - t0, held };
}

const NAGAD_RUN: Run<NagadRecord> = {
  label: 'Nagad',
  reading: (rows, asColumns) => nagadReading('nagad.xlsx', rows, asColumns),
  views: (records) => ({
    filter: () => filterNagadRecords(records, { ...initialNagadFilterState(), dateFrom: '2026-03-02', dateTo: '2026-03-20' }),
    distinct: () => uniqueFieldValues(records, 'TXN_WITH_ACC'),
    overview: () => statementDateRange([{ id: 'F', name: 'n', sourceName: 'n', records, headers: [] }], nagadTimeText),
  }),
};
const BKASH_RUN: Run<BkashRecord> = {
  label: 'bKash',
  reading: (rows, asColumns) => bkashReading('bkash.xlsx', rows, asColumns),
  views: (records) => ({
    filter: () => filterBkashRecords(records, { ...initialBkashFilterState(), dateFrom: '2026-03-02', dateTo: '2026-03-20' }),
    distinct: () => uniqueFieldValues(records, 'receiver'),
    overview: () => statementDateRange([{ id: 'F', name: 'b', sourceName: 'b', records, headers: [] }], bkashTimeText),
  }),
};
const VOIP_RUN: Run<VoipRecord> = {
  label: 'VoIP',
  reading: (rows, asColumns) => voipReading('voip.xlsx', rows, asColumns),
  views: (records) => ({
    filter: () => filterVoipRecords([{ id: 'F', name: 'voip.xlsx', sourceName: 'VoIP', records, headers: [] }], { ...initialVoipFilterState(), dateFrom: '2026-03-02', dateTo: '2026-03-20' }),
    distinct: () => uniqueFieldValues(records, 'destinationPhoneNumber'),
    overview: () => computeVoipDashboardStats(records),
  }),
};

it('VoIP and statement files kept as columns', async () => {
  if (!gc) console.log('(no --expose-gc: heap figures include garbage)');
  console.log(`Store columns benchmark: Node ${process.version}, ${ROWS.toLocaleString('en-US')} rows each`);
  for (const [run, make] of [[NAGAD_RUN, nagadRows], [BKASH_RUN, bkashRows], [VOIP_RUN, voipRows]] as const) {
    // Objects first, then columns, then both again: the pairs in the same minutes.
    const pairs: { time: number; held: number }[][] = [[], []];
    for (let round = 0; round < 2; round++) {
      pairs[0].push(await measure(run as unknown as Run<NagadRecord>, make, false));
      pairs[1].push(await measure(run as unknown as Run<NagadRecord>, make, true));
    }
    const best = (list: { time: number; held: number }[]) => ({ time: Math.min(...list.map((x) => x.time)), held: Math.min(...list.map((x) => x.held)) });
    const [o, c] = pairs.map(best);
    console.log(`${run.label}: heap held ${mb(o.held)} -> ${mb(c.held)} (${(c.held / o.held).toFixed(2)}x), records ${ms(o.time)} -> ${ms(c.time)} (${(c.time / o.time).toFixed(2)}x)`);
  }
}, 900_000);

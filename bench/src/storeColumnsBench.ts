// The SMS, IPDR, VoIP, Nagad and bKash stores' files as columns against one
// object per record: generated rows (500,000 a kind) read by the panel's
// reading both ways in the same run (one after the other, alternating), with
// the time, the heap the records hold once read, the naming pass (ids
// stamped on every record, against 16 random bytes a row), the store's
// filters, every record's list and a field's distinct values, and for VoIP
// and the statements their first overview (statistics, date range). The
// rows are made in memory (no workbook): the reading and the store are what
// is measured. Run through bench/store-columns.
import { belowHeaderReading } from '../../ui/records/sheetRecords';
import { readAllRows } from '../../ui/records/streamedSheet';
import type { SheetRow } from '../../ui/records/readSpreadsheet';
import { smsReading } from '../../ui/sms/smsImport';
import { ipdrReading } from '../../ui/ipdr/ipdrImport';
import { globallyFilteredSms } from '../../ui/sms/smsFilters';
import { globallyFilteredIpdr } from '../../ui/ipdr/ipdrFilters';
import { initialSmsFilterState } from '../../ui/sms/smsRecord';
import { initialIpdrFilterState } from '../../ui/ipdr/ipdrRecord';
import { computeVoipDashboardStats, filterVoipRecords } from '../../ui/chat_voip/voipFilters';
import { initialVoipFilterState } from '../../ui/chat_voip/voipRecord';
import { voipReading } from '../../ui/chat_voip/voipImport';
import { bkashReading, nagadReading } from '../../ui/mobile_money/statementParsers';
import { bkashTimeText, filterBkashRecords, filterNagadRecords, nagadTimeText, statementDateRange } from '../../ui/mobile_money/statementFilters';
import { initialBkashFilterState, initialNagadFilterState } from '../../ui/mobile_money/statementRecords';
import type { SheetReading } from '../../ui/records/streamedSheet';
import { giveFileIds } from '../../ui/import/streamedUploads';
import { flattenFileRecords, uniqueFileValues } from '../../ui/records/fileStoreState';
import { gc, lcg } from './benchKit';

const ROWS = Number(process.env.COLUMNS_BENCH_ROWS ?? 500_000);
const rand = lcg(7);
const pick = <T,>(xs: readonly T[]) => xs[Math.floor(rand() * xs.length)];
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
// Times to the second over four weeks: most rows have a time of their own.
const when = (i: number) => `2026-03-${pad(1 + (i % 28))} ${pad(Math.floor(rand() * 24))}:${pad(Math.floor(rand() * 60))}:${pad(Math.floor(rand() * 60))}`;
const subs = Array.from({ length: 20 }, (_, i) => `88017${pad(11_000_000 + i, 8)}`);
const contacts = Array.from({ length: 3_000 }, (_, i) => `88018${pad(20_000_000 + i * 7, 8)}`);
const TEXTS = ['Ami ashchi', 'Call koro', 'Taka pathiye dao', 'Ok', 'Your OTP is 482913.', 'আমি আসছি, অপেক্ষা করো', 'Recharge successful. Amount 50 Tk.'];

function smsRows(n: number): SheetRow[] {
  const rows: SheetRow[] = [['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Text Format']];
  for (let i = 0; i < n; i++) rows.push([when(i), subs[i % 20], pick(contacts), rand() < 0.5 ? 'SMSMO' : 'SMSMT', `${pick(TEXTS)} ${i % 97}`, 'GSM']);
  return rows;
}

function ipdrRows(n: number): SheetRow[] {
  const rows: SheetRow[] = [['Start Time', 'End Time', 'MSISDN', 'IMSI', 'MS IP', 'Server IP', 'Server Port', 'Uplink Traffic(Byte)', 'Downlink Traffic(Byte)', 'Application Type', 'URL']];
  const servers = Array.from({ length: 500 }, (_, i) => `157.240.${i % 256}.${(i * 7) % 256}`);
  for (let i = 0; i < n; i++) {
    rows.push([when(i), when(i + 1), subs[i % 20], `47001${pad(i % 20, 10)}`, `10.0.${i % 256}.${(i * 3) % 256}`, pick(servers), pick([443, 80, 5222]),
      Math.floor(rand() * 90_000), Math.floor(rand() * 900_000), pick(['Facebook', 'WhatsApp', 'YouTube', 'Browsing']), pick(['facebook.com', 'youtube.com', 'example.org'])]);
  }
  return rows;
}

const heap = () => {
  gc();
  gc();
  // Typed arrays live outside the collected heap: both are counted.
  const m = process.memoryUsage();
  return m.heapUsed + m.arrayBuffers;
};
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;
const ms = (t: number) => `${t.toFixed(0)} ms`;

// Statement and call times to the second, three minutes apart over four weeks.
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

type Kind = 'sms' | 'ipdr' | 'voip' | 'nagad' | 'bkash';
type Way = 'objects' | 'columns';
type Files = { id: string; name: string; sourceName: string; records: Record<string, unknown>[]; headers: string[] }[];

/** A store as measured: its rows, its reading either way, its filters (each giving the records kept), the field whose distinct values are read, its overview. */
interface Store {
  rows: (n: number) => SheetRow[];
  /** The reading, given the rows it decides on (the first 200 for the sources that decide on the opening alone). */
  reading: (rows: SheetRow[], name: string, way: Way) => SheetReading<object>;
  filters: [label: string, kept: (files: Files) => number][];
  distinct: string;
  overview?: [label: string, run: (files: Files) => unknown];
}

const DAYS_18 = { dateFrom: '2026-03-02', dateTo: '2026-03-20' };
const STORES: Record<Kind, Store> = {
  sms: {
    rows: smsRows,
    reading: (rows, name, way) => smsReading(rows, { name }, way === 'objects' ? belowHeaderReading : undefined),
    filters: [
      ['search', (files) => globallyFilteredSms(files as never, { ...initialSmsFilterState(), searchTerm: 'taka' }).length],
      ['search of digits', (files) => globallyFilteredSms(files as never, { ...initialSmsFilterState(), searchTerm: '88018200' }).length],
      ['8 days', (files) => globallyFilteredSms(files as never, { ...initialSmsFilterState(), dateFrom: '2026-03-05', dateTo: '2026-03-12' }).length],
    ],
    distinct: 'OtherPartyOrServiceInRecord',
  },
  ipdr: {
    rows: ipdrRows,
    reading: (rows, name, way) => ipdrReading(rows, { name }, way === 'objects' ? belowHeaderReading : undefined),
    filters: [
      ['search', (files) => globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), searchTerm: 'youtube' }).length],
      // Digits alone: looked for in the times too.
      ['search of digits', (files) => globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), searchTerm: '157.240.1' }).length],
      ['8 days', (files) => globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), dateFrom: '2026-03-05', dateTo: '2026-03-12' }).length],
    ],
    distinct: 'serverIP',
  },
  voip: {
    rows: voipRows,
    reading: (rows, name, way) => voipReading(name, rows.slice(0, 200), way === 'columns') as SheetReading<object>,
    filters: [['18 days', (files) => filterVoipRecords(files as never, { ...initialVoipFilterState(), ...DAYS_18 }).length]],
    distinct: 'destinationPhoneNumber',
    overview: ['statistics', (files) => computeVoipDashboardStats(files[0].records as never)],
  },
  nagad: {
    rows: nagadRows,
    reading: (rows, name, way) => nagadReading(name, rows.slice(0, 200), way === 'columns') as SheetReading<object>,
    filters: [['18 days', (files) => filterNagadRecords(files[0].records as never, { ...initialNagadFilterState(), ...DAYS_18 }).length]],
    distinct: 'TXN_WITH_ACC',
    overview: ['date range', (files) => statementDateRange(files as never, nagadTimeText)],
  },
  bkash: {
    rows: bkashRows,
    reading: (rows, name, way) => bkashReading(name, rows.slice(0, 200), way === 'columns') as SheetReading<object>,
    filters: [['18 days', (files) => filterBkashRecords(files[0].records as never, { ...initialBkashFilterState(), ...DAYS_18 }).length]],
    distinct: 'receiver',
    overview: ['date range', (files) => statementDateRange(files as never, bkashTimeText)],
  },
};

async function read(kind: Kind, way: Way, rows: SheetRow[]) {
  const name = `${kind}.xlsx`;
  const t0 = performance.now();
  const reading = STORES[kind].reading(rows, name, way);
  await readAllRows(reading, rows, undefined, 10_000, async () => {});
  const records = reading.records as unknown as Record<string, unknown>[];
  const readMs = performance.now() - t0;
  const t1 = performance.now();
  const named = await giveFileIds(records as never, 'file-1');
  const nameMs = performance.now() - t1;
  return { records: named as unknown as Record<string, unknown>[], readMs, nameMs };
}

async function round(kind: Kind, way: Way, rows: SheetRow[]) {
  const store = STORES[kind];
  const before = heap();
  const { records, readMs, nameMs } = await read(kind, way, rows);
  const held = heap() - before;
  const files: Files = [{ id: 'file-1', name: `${kind}.xlsx`, sourceName: 's', records, headers: [] }];
  const filterMs: number[] = [];
  const kept: number[] = [];
  for (const [, filter] of store.filters) {
    const t = performance.now();
    kept.push(filter(files));
    filterMs.push(performance.now() - t);
  }
  let overviewMs = 0;
  if (store.overview) {
    const t = performance.now();
    store.overview[1](files);
    overviewMs = performance.now() - t;
  }
  const two = [files[0], { ...files[0], id: 'file-2' }];
  const t4 = performance.now();
  const all = flattenFileRecords(two);
  const distinct = uniqueFileValues(two, all, store.distinct).length;
  const distinctMs = performance.now() - t4;
  return { n: records.length, readMs, nameMs, held, filterMs, kept, overviewMs, distinctMs, distinct };
}

console.log(`${ROWS.toLocaleString('en-US')} rows a kind; rows made in memory; each figure the better of two rounds, the two ways alternating`);
const KINDS = (process.env.COLUMNS_BENCH_KINDS ?? 'sms,ipdr,voip,nagad,bkash').split(',') as Kind[];
type Round = Awaited<ReturnType<typeof round>>;
const better = (b: Round, r: Round): Round => ({
  ...r, readMs: Math.min(b.readMs, r.readMs), nameMs: Math.min(b.nameMs, r.nameMs), held: Math.min(b.held, r.held),
  filterMs: r.filterMs.map((t, k) => Math.min(b.filterMs[k], t)), overviewMs: Math.min(b.overviewMs, r.overviewMs), distinctMs: Math.min(b.distinctMs, r.distinctMs),
});
for (const kind of KINDS) {
  const store = STORES[kind];
  const rows = store.rows(ROWS);
  const best: Partial<Record<Way, Round>> = {};
  for (const way of ['objects', 'columns', 'objects', 'columns'] as const) {
    if (process.env.COLUMNS_BENCH_WAY && process.env.COLUMNS_BENCH_WAY !== way) continue;
    const r = await round(kind, way, rows);
    const b = best[way];
    best[way] = b ? better(b, r) : r;
  }
  const { objects: o, columns: c } = best;
  if (!o || !c) continue;
  console.log(`\n${kind.toUpperCase()}: ${c.n.toLocaleString('en-US')} records`);
  console.log(`  ${''.padEnd(44)} ${'objects'.padStart(10)} ${'columns'.padStart(10)}`);
  const line = (label: string, f: (r: Round) => string) => console.log(`  ${label.padEnd(44)} ${f(o).padStart(10)} ${f(c).padStart(10)}`);
  line('reading (rows to records)', (r) => ms(r.readMs));
  line('naming (file id, a UUID per record)', (r) => ms(r.nameMs));
  line('memory the records hold (heap + arrays)', (r) => mb(r.held));
  store.filters.forEach(([label], k) => line(`store filter, ${label} (${c.kept[k]} kept)`, (r) => ms(r.filterMs[k])));
  if (store.overview) line(store.overview[0], (r) => ms(r.overviewMs));
  line(`every record of two files + distinct (${c.distinct})`, (r) => ms(r.distinctMs));
  if (o.kept.some((k, i) => k !== c.kept[i]) || o.distinct !== c.distinct || o.n !== c.n) throw new Error('The two ways kept different records.');
}

// The SMS and IPDR stores' files as columns against one object per record:
// 500,000 generated rows read by the panel's reading both ways in the same
// run (one after the other, alternating), with the time, the heap the
// records hold once read, the naming pass (ids stamped on every record,
// against 16 random bytes a row), the store filter, every record's list and
// a field's distinct values. The rows are made in memory (no workbook): the
// reading and the store are what is measured. Run through
// bench/store-columns.
import { belowHeaderReading } from '../../ui/records/sheetRecords';
import { readAllRows } from '../../ui/records/streamedSheet';
import type { SheetRow } from '../../ui/records/readSpreadsheet';
import { smsReading } from '../../ui/sms/smsImport';
import { ipdrReading } from '../../ui/ipdr/ipdrImport';
import { globallyFilteredSms } from '../../ui/sms/smsFilters';
import { globallyFilteredIpdr } from '../../ui/ipdr/ipdrFilters';
import { initialSmsFilterState } from '../../ui/sms/smsRecord';
import { initialIpdrFilterState } from '../../ui/ipdr/ipdrRecord';
import { giveFileIds } from '../../ui/import/streamedUploads';
import { allFileRecords, uniqueFileValues } from '../../ui/records/rowColumns';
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

type Kind = 'sms' | 'ipdr';
type Way = 'objects' | 'columns';

async function read(kind: Kind, way: Way, rows: SheetRow[]) {
  const file = { name: `${kind}.xlsx` };
  const t0 = performance.now();
  const reading = kind === 'sms'
    ? smsReading(rows, file, way === 'objects' ? belowHeaderReading : undefined)
    : ipdrReading(rows, file, way === 'objects' ? belowHeaderReading : undefined);
  await readAllRows(reading, rows, undefined, 10_000, async () => {});
  const records = reading.records as unknown as Record<string, unknown>[];
  const readMs = performance.now() - t0;
  const t1 = performance.now();
  const named = await giveFileIds(records as never, 'file-1');
  const nameMs = performance.now() - t1;
  return { records: named as unknown as Record<string, unknown>[], readMs, nameMs };
}

async function round(kind: Kind, way: Way, rows: SheetRow[]) {
  const before = heap();
  const { records, readMs, nameMs } = await read(kind, way, rows);
  const held = heap() - before;
  const files = [{ id: 'file-1', name: `${kind}.xlsx`, sourceName: 's', records, headers: [] }];
  const t2 = performance.now();
  const kept = kind === 'sms'
    ? globallyFilteredSms(files as never, { ...initialSmsFilterState(), searchTerm: 'taka' }).length
    : globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), searchTerm: 'youtube' }).length;
  const filterMs = performance.now() - t2;
  // A search of digits alone (IPDR: looked for in the times too).
  const td = performance.now();
  const digitsKept = kind === 'sms'
    ? globallyFilteredSms(files as never, { ...initialSmsFilterState(), searchTerm: '88018200' }).length
    : globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), searchTerm: '157.240.1' }).length;
  const digitsMs = performance.now() - td;
  const t3 = performance.now();
  const dated = kind === 'sms'
    ? globallyFilteredSms(files as never, { ...initialSmsFilterState(), dateFrom: '2026-03-05', dateTo: '2026-03-12' }).length
    : globallyFilteredIpdr(files as never, { ...initialIpdrFilterState(), dateFrom: '2026-03-05', dateTo: '2026-03-12' }).length;
  const dateMs = performance.now() - t3;
  const two = [files[0], { ...files[0], id: 'file-2' }];
  const t4 = performance.now();
  const all = allFileRecords(two);
  const distinct = uniqueFileValues(two, all, kind === 'sms' ? 'OtherPartyOrServiceInRecord' : 'serverIP').length;
  const distinctMs = performance.now() - t4;
  return { n: records.length, readMs, nameMs, held, filterMs, kept, digitsMs, digitsKept, dateMs, dated, distinctMs, distinct };
}

console.log(`${ROWS.toLocaleString('en-US')} rows a kind; rows made in memory; each figure the better of two rounds, the two ways alternating`);
const KINDS = (process.env.COLUMNS_BENCH_KINDS ?? 'sms,ipdr').split(',') as Kind[];
for (const kind of KINDS) {
  const rows = kind === 'sms' ? smsRows(ROWS) : ipdrRows(ROWS);
  const best: Partial<Record<Way, Awaited<ReturnType<typeof round>>>> = {};
  for (const way of ['objects', 'columns', 'objects', 'columns'] as const) {
    if (process.env.COLUMNS_BENCH_WAY && process.env.COLUMNS_BENCH_WAY !== way) continue;
    const r = await round(kind, way, rows);
    const b = best[way];
    best[way] = b ? { ...r, readMs: Math.min(b.readMs, r.readMs), nameMs: Math.min(b.nameMs, r.nameMs), held: Math.min(b.held, r.held),
      filterMs: Math.min(b.filterMs, r.filterMs), digitsMs: Math.min(b.digitsMs, r.digitsMs), dateMs: Math.min(b.dateMs, r.dateMs), distinctMs: Math.min(b.distinctMs, r.distinctMs) } : r;
  }
  if (!best.objects || !best.columns) continue;
  console.log(`\n${kind.toUpperCase()}: ${best.columns!.n.toLocaleString('en-US')} records`);
  console.log(`  ${''.padEnd(44)} ${'objects'.padStart(10)} ${'columns'.padStart(10)}`);
  const line = (label: string, f: (r: Awaited<ReturnType<typeof round>>) => string) => console.log(`  ${label.padEnd(44)} ${f(best.objects!).padStart(10)} ${f(best.columns!).padStart(10)}`);
  line('reading (rows to records)', (r) => ms(r.readMs));
  line('naming (file id, a UUID per record)', (r) => ms(r.nameMs));
  line('memory the records hold (heap + arrays)', (r) => mb(r.held));
  line(`store filter, search (${best.columns!.kept} kept)`, (r) => ms(r.filterMs));
  line(`store filter, search of digits (${best.columns!.digitsKept} kept)`, (r) => ms(r.digitsMs));
  line(`store filter, 8 days (${best.columns!.dated} kept)`, (r) => ms(r.dateMs));
  line(`every record of two files + distinct (${best.columns!.distinct})`, (r) => ms(r.distinctMs));
  if (best.objects!.kept !== best.columns!.kept || best.objects!.digitsKept !== best.columns!.digitsKept || best.objects!.dated !== best.columns!.dated || best.objects!.distinct !== best.columns!.distinct) {
    throw new Error('The two ways kept different records.');
  }
}

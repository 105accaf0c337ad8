// Same-number detection of the LAC and SMS views over large lists, as the
// window runs it: in 12 ms slices on the thread (where no worker starts), and
// on the worker, both over the list's party columns (built by a list's first
// scan, then kept), first and later scans of one list. Each row prints the
// total and the longest block of this thread. Run through
// bench/same-number-lists.
import { LAC_SAME_NUMBER_FIELDS, scanSameNumbersSliced, sameNumberFields, type SameNumberOptions } from '../../ui/location/sameNumber';
import { scanSameNumberColumnsOnWorker } from '../../ui/location/sameNumberOnWorker';
import { createTimeSlicer } from '../../ui/location/timeSlicer';
import { gc, mulberry32, watched } from './benchKit';
import { nodeWorker } from './nodeWorker';

const SMS_FIELDS = sameNumberFields('Initiator', 'Recipient', 'Timestamp', 'OriginalDirection');
const start = () => nodeWorker('sameNumberWorkerNode.mjs');
const rand = mulberry32(20260412);
const pad = (n: number, w: number) => String(n).padStart(w, '0');
const START = Date.UTC(2026, 2, 1);

/** A round trip through JSON leaves flat strings, as a parsed workbook does (in parts, to bound the text). */
function flat<T>(rows: T[]): T[] {
  const out: T[] = [];
  for (let i = 0; i < rows.length; i += 100_000) out.push(...(JSON.parse(JSON.stringify(rows.slice(i, i + 100_000))) as T[]));
  return out;
}

/** `n` LAC rows: 40,000 subscribers over 200 cells and 30 days; one row in 20 calls another subscriber. */
function lacDump(n: number): Record<string, unknown>[] {
  const subscriber = () => `88017${pad(10_000_000 + Math.floor(rand() * 40_000), 8)}`;
  const usage = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'];
  const rows: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    rows.push({
      id: `r${i}`, sourceFileId: 'f', fileName: 'dump.xlsx', rowIndex: i + 2,
      DATE_TIME: new Date(START + Math.floor(rand() * 30 * 86_400_000)).toISOString(), MSISDN: subscriber(),
      OTHER_PARTY_NUMBER: i % 20 === 0 ? subscriber() : `88018${pad(10_000_000 + Math.floor(rand() * 200_000), 8)}`,
      USAGE_TYPE: usage[i % usage.length], CALL_DURATION: i % 600, LAC: '1200', CELL_ID: String(14845 + Math.floor(rand() * 200)), IMEI: '',
    });
  }
  return flat(rows);
}

/** `n` messages of 20 subscribers with 3,000 contacts each, both ways, over 90 days. */
function smsList(n: number): Record<string, unknown>[] {
  const subs = Array.from({ length: 20 }, (_, i) => `88017${pad(11_000_000 + i, 8)}`);
  const rows: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    const a = subs[i % 20];
    const b = `88018${pad(20_000_000 + Math.floor(rand() * 3_000) * 7, 8)}`;
    const out = rand() < 0.5;
    rows.push({
      id: `m${i}`, sourceFileId: 'f', fileName: 'sms.xlsx', rowIndex: i + 2, Content: 'Ami ashchi',
      Timestamp: new Date(START + Math.floor(rand() * 90 * 86_400_000)).toISOString(),
      Initiator: out ? a : b, Recipient: out ? b : a, OriginalDirection: out ? 'SMSMO' : 'SMSMT',
    });
  }
  return flat(rows);
}

const s = (t: number) => `${(t / 1000).toFixed(2)} s`;
const ms = (t: number) => `${t.toFixed(0)} ms`;
const table: string[] = [];

async function row(what: string, work: () => Promise<{ scopeCount: number; entries: unknown[] }>) {
  gc();
  const w = await watched(work);
  const line = `| ${what} | ${s(w.total)} | ${ms(w.longestBlock)} (collector ${ms(w.longestGc)}) | ${w.value.scopeCount} in scope, ${w.value.entries.length} numbers |`;
  table.push(line);
  console.log(line);
}

const load = (await import('node:os')).loadavg()[0].toFixed(1);
console.log(`Same-number detection of the LAC and SMS views (${new Date().toISOString().slice(0, 16)}, load ${load})\n`);
console.log('| what | total | longest block of this thread | answer |');
console.log('|---|---|---|---|');

async function lists(name: string, records: Record<string, unknown>[], first: SameNumberOptions, later: SameNumberOptions, laterWhat: string) {
  const n = records.length.toLocaleString('en');
  await row(`${name}, ${n}: on the thread in 12 ms slices`, () => scanSameNumbersSliced(records, first, createTimeSlicer(12)));
  // A list of its own: the thread's scan above kept its party columns for `records`.
  const fresh = records.slice();
  await row(`${name}, ${n}: on the worker, first scan of the list (columns built in slices)`, () => scanSameNumberColumnsOnWorker(fresh, first, { start }));
  await row(`${name}, ${n}: on the worker, ${laterWhat} (columns kept)`, () => scanSameNumberColumnsOnWorker(records, later, { start }));
  await row(`${name}, ${n}: on the thread in 12 ms slices, ${laterWhat}`, () => scanSameNumbersSliced(records, later, createTimeSlicer(12)));
}

{
  const records = lacDump(1_000_000);
  const days = { dateFrom: '2026-03-01', dateTo: '2026-03-30' };
  await lists('LAC', records, { ...LAC_SAME_NUMBER_FIELDS, ...days }, { ...LAC_SAME_NUMBER_FIELDS, ...days, placeValues: ['1200', '14900'] }, 'another place');
}
gc();
{
  const records = smsList(200_000);
  await lists('SMS', records, { ...SMS_FIELDS }, { ...SMS_FIELDS, dateFrom: '2026-04-01', dateTo: '2026-04-30' }, 'a month');
}
process.exit(0);

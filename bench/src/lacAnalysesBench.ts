// LAC analyses on synthetic dumps. Run through bench/lac-analyses, which
// bundles this file with the modules it measures.
import { findCoLocationEvents } from '../../ui/location/coLocation';
import { computeCallStatistics } from '../../ui/location/callLinks';
import { findMultiSimImeis } from '../../ui/location/deviceLinkage';
import { parseDate } from '../../ui/base/dateUtils';
import type { LacRecord } from '../../ui/location/lacRecord';
import { recordTime } from '../../ui/location/lacTime';
import { createTimeSlicer, type TimeSlicer } from '../../ui/location/timeSlicer';
import { gc, mulberry32 } from './benchKit';

const rand = mulberry32(20260307);
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'];
const START = Date.UTC(2026, 2, 7, 0, 0, 0);

function dump(n: number, opts: { numbers: number; cells: number; spanMs: number; imei: (i: number, msisdn: string) => string }): LacRecord[] {
  const out: LacRecord[] = [];
  for (let i = 0; i < n; i++) {
    const msisdn = `88017${String(10_000_000 + Math.floor(rand() * opts.numbers)).padStart(8, '0')}`;
    const usage = USAGE[Math.floor(rand() * USAGE.length)];
    out.push({
      id: `r${i}`, sourceFileId: 'f', fileName: 'dump.xlsx', rowIndex: i + 2,
      DATE_TIME: new Date(START + Math.floor(rand() * opts.spanMs)).toISOString(), MSISDN: msisdn,
      OTHER_PARTY_NUMBER: `88018${String(10_000_000 + Math.floor(rand() * 5000)).padStart(8, '0')}`, USAGE_TYPE: usage,
      CALL_DURATION: usage.startsWith('SMS') ? 0 : Math.floor(rand() * 600), LAC: '1200', CELL_ID: String(14845 + Math.floor(rand() * opts.cells)),
      IMEI: opts.imei(i, msisdn),
    } as LacRecord);
  }
  // A round trip through JSON leaves flat strings, as a parsed workbook does.
  return JSON.parse(JSON.stringify(out)) as LacRecord[];
}

async function measure<T>(label: string, run: (s: TimeSlicer) => Promise<T>, describe: (r: T) => string): Promise<number> {
  gc();
  const slicer = createTimeSlicer();
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const result = await run(slicer);
  const total = performance.now() - t0;
  const c = process.cpuUsage(c0);
  const cpu = (c.user + c.system) / 1000;
  const longest = slicer.finish();
  // CPU time as well as wall time: on a shared, loaded machine the wall time
  // also counts the time the process waited for a core.
  console.log(`${label.padEnd(66)} wall ${total.toFixed(0).padStart(5)} ms  cpu ${cpu.toFixed(0).padStart(5)} ms  longest block ${longest.toFixed(1).padStart(5)} ms  ${describe(result)}`);
  return cpu;
}

const ratio = (a: number, b: number) => `  cpu growth x${(b / a).toFixed(2)} for x2 records`;

async function main() {
  console.log('LAC analyses (synthetic dumps; times include reading the record times)\n');
  {
    const records = dump(200_000, { numbers: 40_000, cells: 200, spanMs: 30 * 86_400_000, imei: () => '' });
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    let n = 0;
    for (const r of records) if (parseDate(r.DATE_TIME)) n++;
    const c = process.cpuUsage(c0);
    let m = 0;
    const t1 = performance.now();
    for (const r of records) if (!Number.isNaN(recordTime(r.DATE_TIME))) m++;
    console.log(`reading 200,000 record times: parseDate ${(t1 - t0).toFixed(0)} ms wall (${((c.user + c.system) / 1000).toFixed(0)} ms cpu), the fast ISO path ${(performance.now() - t1).toFixed(0)} ms wall (${n}/${m} readable)\n`);
  }
  for (const windowSeconds of [300, 3600]) {
    const times: number[] = [];
    for (const n of [25_000, 50_000]) {
      // One cell, one day, 2,000 numbers.
      const records = dump(n, { numbers: 2000, cells: 1, spanMs: 86_400_000, imei: (i) => `35${100_000_000_000 + (i % 3000)}` });
      times.push(await measure(`co-location, ${n.toLocaleString('en')} records in one cell, window ${windowSeconds} s`,
        (s) => findCoLocationEvents(records, { windowSeconds, minCluster: 2 }, s), (e) => `${e.length} events`));
    }
    console.log(ratio(times[0], times[1]));
  }
  {
    const times: number[] = [];
    for (const n of [100_000, 200_000]) {
      // One all-zero IMEI carries 5,000 numbers; the rest use a handset of their own.
      const records = dump(n, {
        numbers: 40_000, cells: 200, spanMs: 30 * 86_400_000,
        imei: (i, msisdn) => (i % 4 === 0 ? '000000000000000' : `35${msisdn.slice(-10)}0`),
      });
      let k = 0;
      for (const r of records) if (r.IMEI === '000000000000000') r.MSISDN = `88019${String(10_000_000 + (k++ % 5000)).padStart(8, '0')}`;
      times.push(await measure(`multi-SIM linkage, ${n.toLocaleString('en')} records, one IMEI with 5,000 numbers`,
        (s) => findMultiSimImeis(records, { minMsisdns: 2 }, s), (e) => `${e.length} IMEIs, largest ${Math.max(...e.map((x) => x.uniqueMsisdnCount))} numbers`));
    }
    console.log(ratio(times[0], times[1]));
  }
  {
    const times: number[] = [];
    for (const n of [250_000, 500_000]) {
      const records = dump(n, { numbers: 100_000, cells: 500, spanMs: 30 * 86_400_000, imei: () => '' });
      times.push(await measure(`talk statistics, ${n.toLocaleString('en')} records`,
        (s) => computeCallStatistics(records, s), (st) => `${st.length} numbers`));
    }
    console.log(ratio(times[0], times[1]));
  }
}

await main();

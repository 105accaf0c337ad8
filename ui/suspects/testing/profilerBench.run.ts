// Benchmark of the entity profiler and the case report. Prints figures;
// asserts nothing. Run: npx vitest run --config ../bench/suspects.vitest.config.mjs
//   PROFILER_CDRS (default 1,000,000) CDRs plus PROFILER_OTHERS (200,000)
//   SMS, statement, LAC, IPDR and VoIP records; a case of 20 suspects.
import { it } from 'vitest';
import { runInSlicesNow, type CdrRecord } from '../../cdr';
import type { SmsRecord } from '../../sms';
import type { BkashRecord, NagadRecord } from '../../mobile_money';
import type { LacRecord } from '../../location';
import type { IpdrRecord } from '../../ipdr';
import type { VoipRecord } from '../../chat_voip';
import { entityProfileSteps, warmEntityIndexSteps, type EntitySources } from '../entityProfile';
import { buildCaseReportPdf, caseReportFactSteps } from '../caseReport';
import { normalizeCaseSuspect } from '../investigationFiles';
import type { InvestigationFile } from '../../records/investigationFileTypes';

const CDRS = Number(process.env.PROFILER_CDRS ?? 1_000_000);
const OTHERS = Number(process.env.PROFILER_OTHERS ?? 200_000);
// 20,000 subscribers; the target takes part in about 1 record in 200.
const SUBSCRIBERS = 20_000;
const TARGET = '8801711223344';
const num = (i: number) => (i % 200 === 0 ? TARGET : `88017${String(10_000_000 + (i * 7919) % SUBSCRIBERS).padStart(8, '0')}`);
const when = (i: number) => {
  const d = new Date(Date.UTC(2026, 2, 1) + (i % 1_209_600) * 1000);
  return d.toISOString().slice(0, 19).replace('T', ' ');
};
const row = (i: number) => ({ id: `r${i}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: i + 2 });

function sources(): EntitySources {
  const cdr: CdrRecord[] = Array.from({ length: CDRS }, (_, i) => ({
    ...row(i), START_DTTIME: when(i), PROVIDER_NAME: 'GP', APARTY: num(i), BPARTY: num(i * 31 + 7), CALL_DURATION: String(i % 300),
    USAGE_TYPE: i % 5 === 0 ? 'SMSMO' : i % 2 ? 'MOC' : 'MTC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: String(1200 + (i % 40)),
    CISTARTA: String(14000 + (i % 900)), IMEI: `35678910${String(i % 5000).padStart(7, '0')}`, IMSI: '', ADDRESS: 'Dhaka',
  }));
  const part = Math.floor(OTHERS / 6);
  const sms: SmsRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), Initiator: num(i * 3), Recipient: num(i * 5 + 1), Timestamp: when(i), Content: 'message text' }));
  const nagad: NagadRecord[] = Array.from({ length: part }, (_, i) => ({
    ...row(i), TXN_ID: `T${i}`, STATEMENT_FOR_ACC: num(i * 11).slice(2), TXN_WITH_ACC: num(i * 13 + 3).slice(2), TXN_TYPE_DR_CR: i % 2 ? 'DEBIT' : 'CREDIT', TXN_AMT: 100 + (i % 900), TXN_DATE_TIME: when(i),
  }));
  const bkash: BkashRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), sender: num(i * 17).slice(2), receiver: num(i * 19 + 5).slice(2), transactedAmount: 50 + (i % 500), transactionDate: when(i) }));
  const lac: LacRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), MSISDN: num(i * 23), IMEI: `35678910${String(i % 5000).padStart(7, '0')}`, LAC: '1200', CELL_ID: String(14000 + (i % 300)), DATE_TIME: when(i) }));
  const ipdr: IpdrRecord[] = Array.from({ length: part }, (_, i) => ({ ...row(i), msisdn: num(i * 29), imeisv: `35678910${String(i % 5000).padStart(6, '0')}01`, startTime: when(i), uplinkTrafficByte: 1000, downlinkTrafficByte: 5000, applicationType: 'WhatsApp', serverIP: '157.240.7.54', publicIP: '103.1.1.1' }));
  const voip: VoipRecord[] = Array.from({ length: OTHERS - 5 * part }, (_, i) => ({ ...row(i), sourcePhoneNumber: num(i * 37), destinationPhoneNumber: num(i * 41 + 9), direction: 'Outgoing', callType: 'IMO', timestamp: when(i), durationMinutes: 2 }));
  return { cdr, sms, nagad, bkash, roket: [], lac, ipdr, voip };
}

const ms = (n: number) => `${n.toFixed(0)} ms`;

it('entity profiler and case report', async () => {
  let t = performance.now();
  const s = sources();
  const genMs = performance.now() - t;

  // First search over fresh lists: the indexes are built on the way.
  t = performance.now();
  const first = runInSlicesNow(entityProfileSteps('01711223344', s), 40);
  const firstMs = performance.now() - t;
  // A second number over the same lists reads the kept indexes.
  t = performance.now();
  const second = runInSlicesNow(entityProfileSteps('01710017919', s), 40);
  const secondMs = performance.now() - t;
  t = performance.now();
  const handset = runInSlicesNow(entityProfileSteps('356789100000042', s), 40);
  const handsetMs = performance.now() - t;

  // As in the view: the indexes are built in the background before the first search.
  const copies = Object.fromEntries(Object.entries(s).map(([k, v]) => [k, v.slice()])) as unknown as EntitySources;
  t = performance.now();
  const warm = runInSlicesNow(warmEntityIndexSteps(copies), 25);
  const warmMs = performance.now() - t;
  t = performance.now();
  const afterWarm = runInSlicesNow(entityProfileSteps('01711223344', copies), 40);
  const afterWarmMs = performance.now() - t;

  const file: InvestigationFile = {
    id: 'c', caseName: 'Bench case', caseNumber: 'B-1', status: 'Open', folderName: '', assignedOfficer: 'Officer', summary: 'Summary. '.repeat(50),
    suspects: Array.from({ length: 20 }, (_, i) => ({ ...normalizeCaseSuspect({}), name: `Suspect ${i + 1}`, msisdns: [num(i * 200 + 1)], nagadNumbers: [num(i * 200 + 1).slice(2)], notes: 'A note on this suspect. '.repeat(12) })),
    tasks: [], activityTimeline: [], createdAt: '', updatedAt: '',
  };
  const input = { investigationFile: file, cdrRecords: s.cdr, smsRecords: s.sms, nagadRecords: s.nagad, bkashRecords: s.bkash, roketRecords: [], lacRecords: s.lac };
  t = performance.now();
  const facts = runInSlicesNow(caseReportFactSteps(input), 40);
  const factsMs = performance.now() - t;
  t = performance.now();
  const doc = await buildCaseReportPdf(input);
  const reportMs = performance.now() - t;

  console.log(
    [
      `records: ${CDRS.toLocaleString('en-US')} CDRs + ${OTHERS.toLocaleString('en-US')} others (made in ${ms(genMs)})`,
      `profiler, first search (indexes built): ${ms(firstMs)}, longest slice ${ms(first.longestSliceMs)}, ${first.value!.profile.general.totalRecordsAcrossSources.toLocaleString('en-US')} records, ${first.value!.events.length.toLocaleString('en-US')} events`,
      `index warm-up (background, slices of 25 ms): ${ms(warmMs)}, longest slice ${ms(warm.longestSliceMs)}; search after it: ${ms(afterWarmMs)}, longest slice ${ms(afterWarm.longestSliceMs)}`,
      `profiler, second number: ${ms(secondMs)}, longest slice ${ms(second.longestSliceMs)}, ${second.value?.profile.general.totalRecordsAcrossSources ?? 0} records`,
      `profiler, handset: ${ms(handsetMs)}, longest slice ${ms(handset.longestSliceMs)}, ${handset.value?.profile.general.totalRecordsAcrossSources ?? 0} records`,
      `case report (20 suspects): record scan ${ms(factsMs)}, longest slice ${ms(facts.longestSliceMs)}, ${facts.value.cdrMatches.toLocaleString('en-US')} CDR matches; whole PDF ${ms(reportMs)}, ${doc.getNumberOfPages()} pages`,
    ].join('\n'),
  );
});

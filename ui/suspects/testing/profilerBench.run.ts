// Benchmark of the entity profiler and the case report. Prints figures;
// asserts nothing. Run: npx vitest run --config ../bench/suspects.vitest.config.mjs
//   PROFILER_CDRS (default 1,000,000) CDRs plus PROFILER_OTHERS (200,000)
//   SMS, statement, LAC, IPDR and VoIP records; a case of 20 suspects.
import { it } from 'vitest';
import { runInSlicesNow } from '../../cdr';
import { entityProfileSteps, warmEntityIndexSteps, type EntitySources } from '../entityProfile';
import { PROFILER_SIZES, profilerNumber, profilerSources as sources } from './profilerSources';
import { buildCaseReportPdf, caseReportFactSteps } from '../caseReport';
import { normalizeCaseSuspect } from '../investigationFiles';
import type { InvestigationFile } from '../../records/investigationFileTypes';

const { CDRS, OTHERS } = PROFILER_SIZES;
const num = profilerNumber;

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

// The sample case's report beside the entity profiler: the same records per
// source, the transfers listed (one per transfer), the planted findings.
import { beforeAll, describe, expect, it } from 'vitest';
import { runToEnd } from '../base/slicedWork';
import type { CaseSuspect, InvestigationFile } from '../records/investigationFileTypes';
import { jsPDF } from 'jspdf';
import { caseReportFactSteps, layoutCaseReport, type CaseReportFacts, type CaseReportInput } from './caseReport';
import { entityProfileSteps, profileMatchSteps, type EntitySources } from './entityProfile';
import { normalizeCaseSuspect } from './investigationFiles';
import { loadSampleCase, type SampleCase } from './testing/sampleCase';

let s: SampleCase;
beforeAll(async () => {
  s = await loadSampleCase();
}, 60_000);

const suspect = (name: string, fields: Partial<CaseSuspect>): CaseSuspect => ({ ...normalizeCaseSuspect({}), name, ...fields });
const caseOf = (suspects: CaseSuspect[]): InvestigationFile => ({
  id: 'c', caseName: 'Sample', caseNumber: '1', status: 'Open', folderName: '', assignedOfficer: '', summary: '', suspects, tasks: [], activityTimeline: [],
  createdAt: '2026-03-15T00:00:00Z', updatedAt: '2026-03-15T00:00:00Z',
});
const factsOf = (suspects: CaseSuspect[]): CaseReportFacts => {
  const input: CaseReportInput = {
    investigationFile: caseOf(suspects), cdrRecords: s.cdr, smsRecords: s.sms, nagadRecords: s.nagad, bkashRecords: s.bkash, roketRecords: [], lacRecords: s.lac,
  };
  return runToEnd(caseReportFactSteps(input));
};
const sources = (): EntitySources => ({ cdr: s.cdr, sms: s.sms, nagad: s.nagad, bkash: s.bkash, roket: [], lac: s.lac, ipdr: [], voip: [] });

describe('the sample case report beside the entity profiler', () => {
  it.each(['01711223344', '8801713667788'])('counts the records of %s per source as the profiler does', (number) => {
    const facts = factsOf([suspect('One', { msisdns: [number] })]);
    const m = runToEnd(profileMatchSteps(number, sources()));
    const profiled = { cdr: m.cdr?.hits.length, sms: m.sms?.hits.length, nagad: m.nagad?.hits.length, bkash: m.bkash?.hits.length, lac: m.lac?.hits.length };
    expect({ ...facts.records, roket: undefined }).toEqual({ ...profiled, roket: undefined });
    const total = Object.values(facts.records).reduce((a, b) => a + b, 0);
    const general = runToEnd(entityProfileSteps(number, sources()))?.profile.general;
    expect(general?.totalRecordsAcrossSources).toBe(total);
    const shown = { CDR: facts.records.cdr, SMS: facts.records.sms, Nagad: facts.records.nagad, bKash: facts.records.bkash, LAC: facts.records.lac };
    expect(general?.recordsPerSource).toEqual(Object.fromEntries(Object.entries(shown).filter(([, n]) => n > 0)));
  });

  it('lists the money chain once per transfer and the planted findings', () => {
    const facts = factsOf([
      suspect('Rahim', { msisdns: ['8801711223344'], nagadNumbers: ['01711223344'] }),
      suspect('Karim', { msisdns: ['8801819556677'], bkashNumbers: ['01819556677'] }),
      suspect('Jamal', { msisdns: ['8801713667788'], bkashNumbers: ['01713667788'] }),
    ]);
    expect(facts.bkash).toBeGreaterThan(0);
    // The 24,000 transfer is in both bKash statements: one transfer.
    const big = facts.transfers.filter((t) => t.amount === 24_000);
    expect(big.map((t) => [t.operator, t.from, t.to])).toEqual([['bKash', '01819556677', '01713667788']]);
    expect(facts.transfers.some((t) => t.operator === 'Nagad' && t.amount === 25_000 && t.from === '01711223344' && t.to === '01819556677')).toBe(true);
    expect(facts.transfers.some((t) => t.amount === 23_500 && t.to === '01911000777')).toBe(true);
    // Rahim's SIM in two handsets.
    expect(facts.handsets.map((h) => [h.number, h.imeis.map((i) => i.imei).sort()])).toEqual([['01711223344', ['352468091357920', '356789101234560']]]);
    // The call chain of 6 March.
    expect(facts.relays.some((r) => r.numbers.join(' ') === '01711223344 01819556677 01713667788 01911000777')).toBe(true);
    // And the report prints them.
    const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
    const text = layoutCaseReport(doc, caseOf([]), facts, new Date('2026-03-15T12:00:00Z')).lines.map((l) => l.text).join('\n');
    expect(text).toMatch(/bKash 01819556677 -> 01713667788 24,000/);
    expect(text).toMatch(/01711223344 was used in 2 handsets/);
    expect(text).toMatch(/01711223344 -> 01819556677 -> 01713667788 -> 01911000777/);
    expect(text).toMatch(/Records involving the suspects: \d+ \(CDR \d+, SMS \d+, Nagad \d+, bKash \d+, Roket 0, LAC \d+\)/);
  });
});

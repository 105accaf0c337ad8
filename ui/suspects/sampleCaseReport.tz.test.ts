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
import { caseCounts, caseEventsOf, eventCopies, involves } from '../records/caseModel';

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

  it('gives every suspect number the same calls, SMS and records in the profiler, the report and the case model', () => {
    const numbers = ['8801711223344', '8801819556677', '8801713667788', '01911000777'];
    const facts = factsOf(numbers.map((n, i) => suspect(`S${i}`, { msisdns: [n] })));
    const cdrEvents = caseEventsOf('cdr', s.cdr);
    const copies = eventCopies(cdrEvents);
    const smsEvents = caseEventsOf('sms', s.sms);
    const lacEvents = caseEventsOf('lac', s.lac);
    for (const n of numbers) {
      const form = n.startsWith('880') ? n.slice(2) : n;
      const model = caseCounts(cdrEvents, (e) => involves(e, form) && !copies[e.at]);
      const profile = runToEnd(entityProfileSteps(n, sources()))!.profile;
      const reported = facts.perNumber.find((p) => p.number === form)!;
      const r = reported.figures;
      const c = profile.cdrData!;
      const figures = (calls: number, sms: number, seconds: number, records: number) => ({ calls, sms, seconds, records });
      const want = figures(model.calls, model.sms, model.callSeconds, cdrEvents.filter((e) => involves(e, form)).length);
      expect([n, figures(c.callStats.outgoing + c.callStats.incoming, c.smsStatsCDR.outgoing + c.smsStatsCDR.incoming, c.callStats.totalDurationSeconds, profile.general.recordsPerSource!.CDR)])
        .toEqual([n, want]);
      expect([n, figures(r.callsOut + r.callsIn, r.smsOut + r.smsIn, r.callSeconds, reported.cdrRecords)]).toEqual([n, want]);
      expect([n, c.callStats.outgoing, c.smsStatsCDR.outgoing]).toEqual([n, r.callsOut, r.smsOut]);
      expect(c.callStats.uniqueContacts).toBe(r.callContacts.size);
      // The other record sources: the events of the number.
      const per = profile.general.recordsPerSource!;
      expect([n, per.SMS ?? 0, per.LAC ?? 0]).toEqual([n, smsEvents.filter((e) => involves(e, form)).length, lacEvents.filter((e) => e.subscriber === form).length]);
    }
    // Rahim's call of 7 March 21:57:36 to Jamal is in both their files: one call of each.
    const both = cdrEvents.filter((e) => e.kind === 'call' && involves(e, '01711223344') && involves(e, '01713667788'));
    expect(both.length - both.filter((e) => copies[e.at]).length).toBe(facts.perNumber.find((p) => p.number === '01711223344')!.figures.callContacts.get('01713667788')!.calls);
  });
});

import { describe, expect, it } from 'vitest';
import { jsPDF } from 'jspdf';
import { runToEnd, type CdrRecord } from '../cdr';
import type { NagadRecord, BkashRecord, RoketRecord } from '../mobile_money';
import { pdfTextWidth } from '../base/exportUtils';
import { normalizeCaseSuspect } from './investigationFiles';
import type { CaseSuspect, InvestigationFile } from '../records/investigationFileTypes';
import {
  buildCaseReportPdf,
  caseReportFactSteps,
  caseReportFileName,
  layoutCaseReport,
  type CaseReportInput,
  type ReportLine,
} from './caseReport';

const row = { sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: 2 };
let seq = 0;
const cdr = (a: string, b: string, when = '2026-03-06 10:00:00'): CdrRecord =>
  ({ ...row, id: `c${++seq}`, APARTY: a, BPARTY: b, START_DTTIME: when, USAGE_TYPE: 'MOC', CALL_DURATION: '10' }) as CdrRecord;
const suspect = (name: string, fields: Partial<CaseSuspect> = {}): CaseSuspect => ({ ...normalizeCaseSuspect({}), name, ...fields });
const caseFile = (fields: Partial<InvestigationFile> = {}): InvestigationFile => ({
  id: 'case-1', caseName: 'Op: Dhaka/2024', caseNumber: 'DMP-17', status: 'Open', folderName: '', assignedOfficer: '', summary: '',
  suspects: [], tasks: [], activityTimeline: [], createdAt: '2026-03-01T00:00:00Z', updatedAt: '2026-03-01T00:00:00Z', ...fields,
});
const input = (file: InvestigationFile, records: Partial<CaseReportInput> = {}): CaseReportInput => ({
  investigationFile: file, cdrRecords: [], smsRecords: [], nagadRecords: [], bkashRecords: [], roketRecords: [], lacRecords: [], ...records,
});
const now = new Date('2026-03-15T18:30:00Z');

function layout(i: CaseReportInput) {
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  const facts = runToEnd(caseReportFactSteps(i));
  return { doc, facts, ...layoutCaseReport(doc, i.investigationFile, facts, now) };
}
const texts = (lines: ReportLine[]) => lines.map((l) => l.text);

describe('case report contents', () => {
  it('keeps the end line on the page of the conclusion, however long the suspects list runs', () => {
    for (let n = 1; n <= 120; n++) {
      const note = 'Seen at the haat with a second handset. '.repeat(1 + (n % 7));
      const suspects = Array.from({ length: 1 + (n % 17) }, (_, i) => suspect(`Suspect ${i + 1}`, { msisdns: [`0171100${String(i).padStart(4, '0')}`], notes: (i + n) % 3 ? note : '' }));
      const { lines, pages } = layout(input(caseFile({ suspects })));
      const end = lines.find((l) => l.text === '--- End of Case Report ---')!;
      const conclusion = lines.find((l) => l.text === 'Conclusion')!;
      expect([n, end.page]).toEqual([n, pages]);
      expect([n, conclusion.page]).toEqual([n, end.page]);
      expect(end.y).toBeLessThanOrEqual(297 - 20);
    }
  });

  it('prints a case without suspects with empty sections and no volume line', () => {
    const { lines, pages } = layout(input(caseFile(), { cdrRecords: [cdr('8801711223344', '8801819556677')] }));
    const t = texts(lines);
    expect(pages).toBe(1);
    expect(t.slice(0, 8)).toEqual([
      'Case Report', 'Case: Op: Dhaka/2024', 'Case Number: DMP-17', 'Status: Open', 'Assigned Officer: N/A',
      `Generated: ${t[5].slice('Generated: '.length)}`, 'Summary', 'No summary provided.',
    ]);
    expect(t[t.indexOf('Key Suspects') + 1]).toBe('Network Summary');
    expect(t).toContain('Total call/SMS records involving suspects: 0');
    expect(t).toContain('Unique phone numbers in network: 0');
    expect(t).not.toContain('Top external contacts:');
    expect(t.some((x) => x.startsWith('Total MFS transaction volume'))).toBe(false);
    expect(t.slice(-2)).toEqual(['--- End of Case Report ---', 'Kestrium']);
    expect(lines.at(-1)).toMatchObject({ y: 287, page: 1 });
  });

  it('counts external contacts of the suspects, matches numbers however written, and sums the MFS volume', () => {
    const file = caseFile({
      suspects: [
        suspect('Rahim', { msisdns: ['01711223344'], nagadNumbers: ['01711223344'] }),
        suspect('Jamal', { msisdns: [' +8801713667788 '], bkashNumbers: ['01713667788'], roketNumbers: ['01713667788'] }),
      ],
    });
    const records = [
      ...Array.from({ length: 40 }, () => cdr('8801999000111', '8801711223344')),
      ...Array.from({ length: 3 }, () => cdr('8801711223344', '8801713667788')),
      cdr('8801713667788', '8801555000222'),
      cdr('8801000000001', '8801000000002'),
    ];
    const nagad = [{ ...row, id: 'n', TXN_ID: '1', STATEMENT_FOR_ACC: '01711223344', TXN_WITH_ACC: '01819556677', TXN_AMT: 25000, TXN_DATE_TIME: '2026-03-05 14:02:00' } as NagadRecord];
    const bkash = [{ ...row, id: 'b', sender: '01819556677', receiver: '01713667788', transactedAmount: 24000, transactionDate: '2026-03-05 14:48:00' } as BkashRecord];
    const roket = [
      { ...row, id: 'r1', account: '01713667788', transactedAmount: '1,500' },
      { ...row, id: 'r2', STATEMENT_FOR_ACC: 17, TXN_WITH_ACC: '01000000000', TXN_AMT: 9 },
    ] as RoketRecord[];
    const { lines, facts } = layout(input(file, { cdrRecords: records, nagadRecords: nagad, bkashRecords: bkash, roketRecords: roket }));
    expect(facts.topExternal).toEqual([{ number: '8801999000111', count: 40 }, { number: '8801555000222', count: 1 }]);
    const t = texts(lines);
    expect(t).toContain('Total call/SMS records involving suspects: 44');
    expect(t).toContain('Unique phone numbers in network: 4');
    expect(t.slice(t.indexOf('Top external contacts:') + 1, t.indexOf('Top external contacts:') + 3)).toEqual([
      '  - 8801999000111: 40 interactions',
      '  - 8801555000222: 1 interactions',
    ]);
    expect(t).toEqual(expect.arrayContaining(['Nagad transactions: 1', 'bKash transactions: 1', 'Roket transactions: 1', 'Total MFS transaction volume (approx): 50,500']));
    expect(t).toEqual(expect.arrayContaining(['1. Rahim', '   MSISDN: 01711223344', '2. Jamal', '   MSISDN: +8801713667788']));
    expect(lines.find((l) => l.text === '1. Rahim')!.bold).toBe(true);
  });

  it('prints the first 25 timeline events, oldest first, and counts the rest', () => {
    const file = caseFile({ suspects: [suspect('Rahim', { msisdns: ['8801711223344'] })] });
    const records = Array.from({ length: 30 }, (_, i) => cdr('8801711223344', '8801819556677', `2026-03-${String(30 - i).padStart(2, '0')} 10:00:00`));
    const t = texts(layout(input(file, { cdrRecords: records })).lines);
    const at = t.indexOf('Activity Timeline');
    const events = t.slice(at + 1, at + 27);
    expect(events[0]).toBe('01/03/2026 10:00:00 [CDR] Call/SMS 8801711223344 <-> 8801819556677');
    expect(events[24].startsWith('25/03/2026')).toBe(true);
    expect(events[25]).toBe('... and 5 more events');
    expect(t.find((x) => x.startsWith('This case report'))).toBe(
      'This case report was automatically generated by Kestrium. It summarizes Op: Dhaka/2024 with 1 suspect(s), 30 CDR',
    );
  });

  it('names the download after the case in ASCII letters and digits and the UTC date', () => {
    expect(caseReportFileName('Op: Dhaka/2024', now)).toBe('Case_Report_Op__Dhaka_2024_2026-03-15.pdf');
    expect(caseReportFileName('', new Date('2026-12-31T23:59:59Z'))).toBe('Case_Report_Report_2026-12-31.pdf');
    expect(caseReportFileName('অভিযান ১', now)).toBe(`Case_Report_${'_'.repeat('অভিযান ১'.length)}_2026-03-15.pdf`);
  });
});

describe('case report pages', () => {
  it('moves every line that would run off the page to a new page, wrapped text included', () => {
    const longNote = 'Seen near Kumarpara Haat with a second handset; calls Karim every evening before the money moves. '.repeat(8);
    const file = caseFile({
      summary: 'A long summary of the operation. '.repeat(40),
      suspects: Array.from({ length: 12 }, (_, i) => suspect(`Suspect ${i + 1}`, { msisdns: ['01711223344', '01819556677'], imeis: ['356789101234560'], address: 'Ward No. 17, Dhaka', notes: longNote })),
    });
    const { lines, pages, doc } = layout(input(file));
    expect(pages).toBeGreaterThan(2);
    for (const l of lines.slice(0, -1)) expect(l.y).toBeLessThanOrEqual(277);
    for (const l of lines) expect(20 + pdfTextWidth(doc, l.text, l.size, l.bold)).toBeLessThanOrEqual(190.5);
    // Wrapped notes continue on the next page rather than below its edge.
    const notes = lines.filter((l) => l.text.startsWith('   ') && !/^ {3}(MSISDN|IMEI|Address|Notes):/.test(l.text));
    expect(notes.length).toBeGreaterThan(12 * 3);
    const footers = lines.filter((l) => l.text === 'Kestrium');
    expect(footers).toEqual([{ page: pages, x: 20, y: 287, text: 'Kestrium', size: 8, bold: false }]);
    expect(lines.filter((l) => l.page === pages && l.text !== 'Kestrium').every((l) => l.y < 287 - 6)).toBe(true);
  });

  it('prints emoji as placeholders and keeps every identifier on one line', () => {
    const file = caseFile({
      caseName: 'Op 📞 🎉',
      summary: `${'Calls from a burner handset every night. '.repeat(3)}IMEI 356938035643809 IMSI 470011234567890 📞 call 🎉 done`,
      suspects: [suspect('Karim 😀', { imeis: ['356938035643809'], notes: 'x'.repeat(70) + ' 8801711223344556677' })],
    });
    const { lines } = layout(input(file));
    const all = texts(lines);
    expect(all).toContain('Case: Op [U+1F4DE] [U+1F389]');
    expect(all.join('\n')).toContain('[U+1F4DE] call [U+1F389] done');
    expect(all.join('\n')).not.toMatch(/[\u{1F000}-\u{1FFFF}]/u);
    for (const id of ['356938035643809', '470011234567890', '8801711223344556677']) expect(all.some((t) => t.includes(id)), id).toBe(true);
  });

  it('rejects a damaged case file without touching the records', async () => {
    const records = [cdr('8801711223344', '8801819556677')];
    const before = JSON.stringify(records);
    const broken = { ...caseFile(), suspects: null } as unknown as InvestigationFile;
    await expect(buildCaseReportPdf(input(broken, { cdrRecords: records }), now)).rejects.toThrow();
    expect(JSON.stringify(records)).toBe(before);
    const doc = await buildCaseReportPdf(input(caseFile({ suspects: [suspect('Rahim', { msisdns: ['01711223344'] })] }), { cdrRecords: records }), now);
    expect(doc.getNumberOfPages()).toBe(1);
  });
});

// The case report: an A4 portrait PDF of one case file with its suspects,
// their call network in the loaded CDRs, their mobile-money transactions, a
// timeline and a conclusion. The page is laid out as a list of lines first
// (every line checks the room left on its page), then drawn; Bengali text
// goes through the canvas drawer so that it is shaped.
import type { jsPDF as JsPdf } from 'jspdf';
import { formatDateTime, parseDate } from '../base/dateUtils';
import { canvasTextDrawer, downloadBlob, ensureBengaliFont, hasBengali, pdfText, pdfTextWidth, wrapPdfText } from '../base/exportUtils';
import { runSliced, type CdrRecord, type Steps } from '../cdr';
import type { SmsRecord } from '../sms';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import type { LacRecord } from '../location';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { normalizePhoneNumber } from '../records/phoneNumberMatching';
import { partyNumberIndexSteps, positionsUnder } from './entityProfile';

export interface CaseReportInput {
  investigationFile: InvestigationFile;
  cdrRecords: readonly CdrRecord[];
  smsRecords: readonly SmsRecord[];
  nagadRecords: readonly NagadRecord[];
  bkashRecords: readonly BkashRecord[];
  roketRecords: readonly RoketRecord[];
  lacRecords: readonly LacRecord[];
}

// Page geometry in millimetres.
const PAGE_HEIGHT = 297;
const MARGIN = 20;
const LINE = 6;
const TEXT_WIDTH = 170;
const NOTES_WIDTH = 165;
/** Lowest baseline a line may have; below it the line goes to a new page. */
const LAST_BASELINE = PAGE_HEIGHT - MARGIN;
const FOOTER_Y = 287;
const TIMELINE_LINES = 25;

// ---------------------------------------------------------------- matching

/**
 * The suspects' MSISDN, IMEI, bKash, Nagad and Roket entries of the case, in
 * national form: a number matches however the operator wrote it.
 */
export function collectSuspectIdentifiers(file: InvestigationFile): Set<string> {
  const ids = new Set<string>();
  for (const s of file.suspects) {
    for (const list of [s.msisdns, s.imeis, s.bkashNumbers, s.nagadNumbers, s.roketNumbers]) {
      for (const v of list ?? []) {
        const key = normalizePhoneNumber(typeof v === 'string' ? v : '');
        if (key) ids.add(key);
      }
    }
  }
  return ids;
}

/** A matcher over one set of identifiers; each distinct text is normalised once. */
export function identifierMatcher(ids: ReadonlySet<string>): (v: unknown) => boolean {
  const memo = new Map<string, boolean>();
  return (v) => {
    if (typeof v !== 'string') return false;
    let hit = memo.get(v);
    if (hit === undefined) {
      hit = ids.has(normalizePhoneNumber(v));
      memo.set(v, hit);
    }
    return hit;
  };
}

const ROKET_FIELDS = ['STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'account', 'sender', 'receiver'] as const;

export function roketRecordMatches(r: RoketRecord, isSuspect: (v: unknown) => boolean): boolean {
  return ROKET_FIELDS.some((k) => typeof r[k] === 'string' && isSuspect(r[k]));
}

/** "Case_Report_<name, ASCII letters and digits kept>_<UTC date>.pdf" */
export function caseReportFileName(caseName: string, now: Date = new Date()): string {
  const name = (caseName || 'Report').replace(/[^A-Za-z0-9]/g, '_');
  return `Case_Report_${name}_${now.toISOString().slice(0, 10)}.pdf`;
}

const amountOf = (v: unknown): number => {
  const n = typeof v === 'number' ? v : parseFloat(String(v ?? '').replace(/,/g, ''));
  return Number.isFinite(n) ? n : 0;
};
const trimmed = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

export interface CaseReportFacts {
  cdrMatches: number;
  uniqueNumbers: number;
  /** Largest first, at most 10. */
  topExternal: { number: string; count: number }[];
  nagad: number;
  bkash: number;
  roket: number;
  volume: number;
  /** Oldest first. */
  timeline: { time: Date; source: string; label: string }[];
}

const STEP = 4096;

/** Gathers what the report prints from the records, in steps (see runSliced). */
export function* caseReportFactSteps(input: CaseReportInput): Steps<CaseReportFacts> {
  const ids = collectSuspectIdentifiers(input.investigationFile);
  const isSuspect = identifierMatcher(ids);
  const total = input.cdrRecords.length + input.smsRecords.length + input.nagadRecords.length + input.bkashRecords.length + input.roketRecords.length + input.lacRecords.length || 1;
  let done = 0;
  const tick = () => (++done & (STEP - 1)) === 0;
  const timeline: CaseReportFacts['timeline'] = [];
  const event = (when: unknown, source: string, label: string) => {
    const time = parseDate(when);
    if (time) timeline.push({ time, source, label });
  };

  let cdrMatches = 0;
  const numbers = new Set<string>();
  const external = new Map<string, number>();
  // The large lists are read through the profiler's number indexes (built
  // once per list): only the records of the suspects' numbers are visited.
  const cdrIndex = yield* partyNumberIndexSteps('cdr', input.cdrRecords);
  for (const i of positionsUnder(cdrIndex, ids)) {
    const r = input.cdrRecords[i];
    if (tick()) yield done / total;
    const a = trimmed(r.APARTY);
    const b = trimmed(r.BPARTY);
    const aIn = a !== '' && isSuspect(a);
    const bIn = b !== '' && isSuspect(b);
    if (!aIn && !bIn) continue;
    cdrMatches++;
    if (a) numbers.add(a);
    if (b) numbers.add(b);
    if (aIn && b && !bIn) external.set(b, (external.get(b) ?? 0) + 1);
    if (bIn && a && !aIn) external.set(a, (external.get(a) ?? 0) + 1);
    event(r.START_DTTIME, 'CDR', `Call/SMS ${a} <-> ${b}`);
  }
  const smsIndex = yield* partyNumberIndexSteps('sms', input.smsRecords);
  for (const i of positionsUnder(smsIndex, ids)) {
    const r = input.smsRecords[i];
    if (tick()) yield done / total;
    if (isSuspect(trimmed(r.Initiator)) || isSuspect(trimmed(r.Recipient))) event(r.Timestamp, 'SMS', `SMS ${trimmed(r.Initiator)} -> ${trimmed(r.Recipient)}`);
  }
  let nagad = 0;
  let volume = 0;
  const nagadIndex = yield* partyNumberIndexSteps('nagad', input.nagadRecords);
  for (const i of positionsUnder(nagadIndex, ids)) {
    const r = input.nagadRecords[i];
    if (tick()) yield done / total;
    if (!isSuspect(trimmed(r.STATEMENT_FOR_ACC)) && !isSuspect(trimmed(r.TXN_WITH_ACC))) continue;
    nagad++;
    volume += amountOf(r.TXN_AMT);
    event(r.TXN_DATE_TIME, 'Nagad', `Nagad ${r.TXN_AMT ?? ''}`);
  }
  let bkash = 0;
  const bkashIndex = yield* partyNumberIndexSteps('bkash', input.bkashRecords);
  for (const i of positionsUnder(bkashIndex, ids)) {
    const r = input.bkashRecords[i];
    if (tick()) yield done / total;
    if (!isSuspect(trimmed(r.sender)) && !isSuspect(trimmed(r.receiver))) continue;
    bkash++;
    volume += amountOf(r.transactedAmount);
    event(r.transactionDate, 'bKash', `bKash ${r.transactedAmount ?? ''}`);
  }
  let roket = 0;
  for (const r of input.roketRecords) {
    if (tick()) yield done / total;
    if (!roketRecordMatches(r, (v) => isSuspect(trimmed(v)))) continue;
    roket++;
    volume += amountOf(r.TXN_AMT ?? r.transactedAmount);
  }
  for (const r of input.lacRecords) {
    if (tick()) yield done / total;
    if (isSuspect(trimmed(r.MSISDN)) || isSuspect(trimmed(r.IMEI))) event(r.DATE_TIME, 'LAC', `Location LAC ${trimmed(r.LAC)}-${trimmed(r.CELL_ID)}`);
  }
  timeline.sort((x, y) => x.time.getTime() - y.time.getTime());
  const topExternal = [...external].map(([number, count]) => ({ number, count })).sort((x, y) => y.count - x.count).slice(0, 10);
  return { cdrMatches, uniqueNumbers: numbers.size, topExternal, nagad, bkash, roket, volume, timeline };
}

// ---------------------------------------------------------------- layout

export interface ReportLine {
  /** 1-based */
  page: number;
  x: number;
  y: number;
  text: string;
  size: number;
  bold: boolean;
}

/** Cut to n user-perceived characters (a Bengali conjunct is never split). */
function cut(text: string, n: number): string {
  if (!hasBengali(text) || typeof Intl === 'undefined' || !('Segmenter' in Intl)) return Array.from(text).slice(0, n).join('');
  let out = '';
  let k = 0;
  for (const p of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) {
    if (k++ >= n) break;
    out += p.segment;
  }
  return out;
}

/** The report's lines, page by page. `doc` measures text for wrapping. */
export function layoutCaseReport(doc: JsPdf, file: InvestigationFile, facts: CaseReportFacts, now: Date): { lines: ReportLine[]; pages: number } {
  const lines: ReportLine[] = [];
  let page = 1;
  let y = MARGIN;
  const newPage = () => {
    page++;
    y = MARGIN;
  };
  const check = (n: number) => {
    if (y > PAGE_HEIGHT - n) newPage();
  };
  // Every line makes sure it still fits on its page.
  // Texts are laid out as they print: emoji and other characters the faces
  // lack as their placeholders, so the lines are measured as they are drawn.
  const put = (text: string, size: number, bold = false, advance = LINE) => {
    if (y > LAST_BASELINE) newPage();
    lines.push({ page, x: MARGIN, y, text: pdfText(text), size, bold });
    y += advance;
  };
  const paragraph = (text: string, size: number, width: number, indent = '') => {
    const wrapped = wrapPdfText(doc, pdfText(text), width - (indent ? pdfTextWidth(doc, indent, size, false) : 0), size, false);
    for (const l of wrapped) put(indent + l, size);
  };
  const na = (v: string) => (v && v.trim() ? v : 'N/A');

  put('Case Report', 18, false, 10);
  put(`Case: ${na(file.caseName)}`, 12);
  put(`Case Number: ${na(file.caseNumber)}`, 12);
  put(`Status: ${na(file.status)}`, 12);
  put(`Assigned Officer: ${na(file.assignedOfficer)}`, 12);
  put(`Generated: ${formatDateTime(now)}`, 12, false, 10);
  put('Summary', 11);
  paragraph(file.summary?.trim() ? file.summary : 'No summary provided.', 9, TEXT_WIDTH);
  y += 5;

  check(30);
  put('Key Suspects', 14, false, 10);
  file.suspects.forEach((s, i) => {
    check(40);
    put(`${i + 1}. ${s.name?.trim() ? s.name : 'Unknown'}`, 9, true);
    const msisdns = (s.msisdns ?? []).filter((v) => v.trim());
    const imeis = (s.imeis ?? []).filter((v) => v.trim());
    if (msisdns.length) paragraph(`MSISDN: ${msisdns.join(', ')}`, 9, TEXT_WIDTH, '   ');
    if (imeis.length) paragraph(`IMEI: ${imeis.join(', ')}`, 9, TEXT_WIDTH, '   ');
    if (s.address?.trim()) paragraph(`Address: ${s.address}`, 9, TEXT_WIDTH, '   ');
    if (s.notes?.trim()) {
      paragraph(`Notes: ${s.notes}`, 9, NOTES_WIDTH, '   ');
      y += 2;
    }
    y += 3;
  });

  check(30);
  put('Network Summary', 14, false, 10);
  put(`Total call/SMS records involving suspects: ${facts.cdrMatches}`, 9);
  put(`Unique phone numbers in network: ${facts.uniqueNumbers}`, 9, false, 10);
  if (facts.topExternal.length > 0) {
    put('Top external contacts:', 9);
    for (const c of facts.topExternal) put(`  - ${c.number}: ${c.count} interactions`, 9);
  }
  y += 5;

  check(30);
  put('Transaction Flow (MFS)', 14, false, 10);
  put(`Nagad transactions: ${facts.nagad}`, 9);
  put(`bKash transactions: ${facts.bkash}`, 9);
  put(`Roket transactions: ${facts.roket}`, 9, false, 8);
  if (facts.nagad + facts.bkash + facts.roket > 0) put(`Total MFS transaction volume (approx): ${facts.volume.toLocaleString('en-US')}`, 9, false, 10);

  check(30);
  put('Activity Timeline', 14, false, 10);
  for (const e of facts.timeline.slice(0, TIMELINE_LINES)) {
    check(15);
    put(`${formatDateTime(e.time)} [${e.source}] ${cut(e.label, 50)}`, 8);
  }
  if (facts.timeline.length > TIMELINE_LINES) put(`... and ${facts.timeline.length - TIMELINE_LINES} more events`, 8);
  y += 5;

  check(30);
  put('Conclusion', 14, false, 10);
  const mfs = facts.nagad + facts.bkash + facts.roket;
  paragraph(
    `This case report was automatically generated by Kestrium. It summarizes ${file.caseName?.trim() ? file.caseName : 'the case'} with ${file.suspects.length} suspect(s), ${facts.cdrMatches} CDR records, ${mfs} MFS transactions, and ${facts.timeline.length} timeline events. For detailed analysis, refer to the full application data.`,
    9,
    TEXT_WIDTH,
  );
  y += 10;
  put('--- End of Case Report ---', 9);
  lines.push({ page, x: MARGIN, y: FOOTER_Y, text: 'Kestrium', size: 8, bold: false });
  return { lines, pages: page };
}

// ---------------------------------------------------------------- drawing

export async function buildCaseReportPdf(input: CaseReportInput, now: Date = new Date()): Promise<JsPdf> {
  const facts = await runSliced(caseReportFactSteps(input));
  const { jsPDF } = await import('jspdf');
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  const file = input.investigationFile;
  const texts = [file.caseName, file.caseNumber, file.assignedOfficer, file.summary, ...file.suspects.flatMap((s) => [s.name, s.address, s.notes])];
  if (texts.some((t) => typeof t === 'string' && hasBengali(t))) await ensureBengaliFont(texts.filter((t): t is string => typeof t === 'string'));
  const { lines, pages } = layoutCaseReport(doc, file, facts, now);
  const draw = canvasTextDrawer();
  for (let p = 2; p <= pages; p++) doc.addPage();
  for (const l of lines) {
    doc.setPage(l.page);
    doc.setFont('helvetica', l.bold ? 'bold' : 'normal');
    doc.setFontSize(l.size);
    draw(doc, l.text, l.x, l.y, l.size, l.bold);
  }
  return doc;
}

/** Writes the report of the case and hands it to the download handling; rejects on any failure. */
export async function generateCaseReportPdf(input: CaseReportInput): Promise<void> {
  const now = new Date();
  const doc = await buildCaseReportPdf(input, now);
  downloadBlob(doc.output('blob'), caseReportFileName(input.investigationFile.caseName, now));
}

// The case report: an A4 portrait PDF of one case file with its suspects,
// their call network in the loaded CDRs, their mobile-money transactions, a
// timeline and a conclusion. The page is laid out as a list of lines first
// (every line checks the room left on its page), then drawn; Bengali text
// goes through the canvas drawer so that it is shaped.
import type { jsPDF as JsPdf } from 'jspdf';
import { formatDateTime, formatDuration, parseDate } from '../base/dateUtils';
import { canvasTextDrawer, downloadBlob, ensureBengaliFont, hasBengali, pdfText, pdfTextWidth, wrapPdfText } from '../base/exportUtils';
import { runSliced, type CdrRecord, type Steps } from '../cdr';
import type { SmsRecord } from '../sms';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import type { LacRecord } from '../location';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { normalizePhoneNumber } from '../records/phoneNumberMatching';
import { partyNumberIndexSteps, positionsUnder } from './entityProfile';
import { bkashTransfer, caseEventSteps, caseNumber, cdrCaseEvent, partyFigures, relayFinder, transferKey, type CallRelay, type PartyFigures, type TransferSide } from '../records/caseModel';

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
  /** Records involving the suspects per source, with a readable time or not (what the entity profiler counts). */
  records: { cdr: number; sms: number; nagad: number; bkash: number; roket: number; lac: number };
  /** The suspects' mobile-money transactions, those between two suspects first, each part oldest first; a transfer in both parties' statements once. */
  transfers: CaseTransfer[];
  /** Suspect numbers seen in more than one handset in their own CDRs. */
  handsets: { number: string; imeis: { imei: string; first: Date | null; last: Date | null }[] }[];
  /** Relays of calls (A calls B, B then calls C, ...) through the suspects' numbers, longest first. */
  relays: CallRelay[];
  /**
   * Per suspect identifier found in the CDRs (national form, in case order):
   * its CDR records and its calls and SMS there, each once, as the entity
   * profiler counts them for that number (the case model's `partyFigures`).
   */
  perNumber: { id: string; number: string; cdrRecords: number; figures: PartyFigures }[];
}

export interface CaseTransfer {
  /** Both accounts are suspects' (money moving inside the group). */
  betweenSuspects: boolean;
  time: Date | null;
  operator: 'Nagad' | 'bKash' | 'Roket';
  from: string;
  to: string;
  amount: number;
  id: string;
}

/** Relays of at least this many calls are findings (shorter ones are everyday traffic). */
const RELAY_FINDING_HOPS = 3;
const FINDINGS_LISTED = 10;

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

  const records = { cdr: 0, sms: 0, nagad: 0, bkash: 0, roket: 0, lac: 0 };
  const transfers = new Map<string, CaseTransfer>();
  const transfer = (side: TransferSide, operator: CaseTransfer['operator'], when: unknown) => {
    const key = `${operator}|${transferKey(side)}`;
    if (transfers.has(key)) return;
    transfers.set(key, {
      betweenSuspects: isSuspect(trimmed(side.from)) && isSuspect(trimmed(side.to)),
      time: parseDate(when), operator, from: trimmed(side.from), to: trimmed(side.to), amount: amountOf(side.amount), id: trimmed(side.trxId),
    });
  };
  const suspectCdr: CdrRecord[] = [];
  const imeisOf = new Map<string, Map<string, { first: number; last: number }>>();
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
    suspectCdr.push(r);
    const imei = trimmed(r.IMEI);
    if (aIn && imei) {
      const n = caseNumber(a);
      let m = imeisOf.get(n);
      if (!m) imeisOf.set(n, (m = new Map()));
      const t = parseDate(r.START_DTTIME)?.getTime() ?? NaN;
      const span = m.get(imei) ?? { first: NaN, last: NaN };
      if (!(span.first <= t)) span.first = t;
      if (!(span.last >= t)) span.last = t;
      m.set(imei, span);
    }
    if (a) numbers.add(a);
    if (b) numbers.add(b);
    if (aIn && b && !bIn) external.set(b, (external.get(b) ?? 0) + 1);
    if (bIn && a && !aIn) external.set(a, (external.get(a) ?? 0) + 1);
    event(r.START_DTTIME, 'CDR', `Call/SMS ${a} <-> ${b}`);
  }
  // Each suspect number's calls and SMS, from its own records (what the profiler reads for it).
  const perNumber: CaseReportFacts['perNumber'] = [];
  for (const id of ids) {
    const at = positionsUnder(cdrIndex, [id]);
    if (at.length === 0) continue;
    const events = at.map((i) => cdrCaseEvent(input.cdrRecords[i], i));
    const figures = partyFigures(events, (n) => normalizePhoneNumber(n) === id);
    const number = events[0].subscriber && normalizePhoneNumber(events[0].subscriber) === id ? events[0].subscriber : events[0].other;
    perNumber.push({ id, number, cdrRecords: figures.events, figures });
    yield done / total;
  }
  const smsIndex = yield* partyNumberIndexSteps('sms', input.smsRecords);
  for (const i of positionsUnder(smsIndex, ids)) {
    const r = input.smsRecords[i];
    if (tick()) yield done / total;
    if (!isSuspect(trimmed(r.Initiator)) && !isSuspect(trimmed(r.Recipient))) continue;
    records.sms++;
    event(r.Timestamp, 'SMS', `SMS ${trimmed(r.Initiator)} -> ${trimmed(r.Recipient)}`);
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
    const debit = String(r.TXN_TYPE_DR_CR ?? '').toUpperCase().startsWith('D');
    transfer({ trxId: r.TXN_ID, from: debit ? r.STATEMENT_FOR_ACC : r.TXN_WITH_ACC, to: debit ? r.TXN_WITH_ACC : r.STATEMENT_FOR_ACC, amount: r.TXN_AMT, time: r.TXN_DATE_TIME }, 'Nagad', r.TXN_DATE_TIME);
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
    transfer(bkashTransfer(r), 'bKash', r.transactionDate);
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
    if (!isSuspect(trimmed(r.MSISDN)) && !isSuspect(trimmed(r.IMEI))) continue;
    records.lac++;
    event(r.DATE_TIME, 'LAC', `Location LAC ${trimmed(r.LAC)}-${trimmed(r.CELL_ID)}`);
  }
  records.cdr = cdrMatches;
  records.nagad = nagad;
  records.bkash = bkash;
  records.roket = roket;
  const handsets: CaseReportFacts['handsets'] = [];
  for (const [number, m] of imeisOf) {
    if (m.size < 2) continue;
    const at = (t: number) => (Number.isNaN(t) ? null : new Date(t));
    const imeis = [...m].map(([imei, span]) => ({ imei, first: at(span.first), last: at(span.last) }));
    imeis.sort((x, y) => (x.first?.getTime() ?? Infinity) - (y.first?.getTime() ?? Infinity));
    handsets.push({ number, imeis });
  }
  // The relays through every suspect number, each once, longest first.
  const relaysOf = relayFinder(yield* caseEventSteps('cdr', input.cdrRecords));
  const relayKeys = new Set<string>();
  const relays: CallRelay[] = [];
  const suspectNumbers = new Set<string>();
  for (const r of suspectCdr) for (const v of [r.APARTY, r.BPARTY]) if (isSuspect(trimmed(v))) suspectNumbers.add(caseNumber(v));
  for (const n of suspectNumbers) {
    for (const relay of relaysOf(n, RELAY_FINDING_HOPS)) {
      const key = relay.calls.map((c) => `${c.recordId}`).join(',');
      if (relayKeys.has(key)) continue;
      relayKeys.add(key);
      relays.push(relay);
    }
  }
  // The relays that pass through most suspects come first, the quickest of those first: an order passed down a group.
  const inGroup = (rl: CallRelay) => rl.numbers.filter((n) => suspectNumbers.has(n)).length;
  const group = new Map(relays.map((rl) => [rl, inGroup(rl)]));
  relays.sort((x, y) => group.get(y)! - group.get(x)! || (x.end - x.start) / x.calls.length - (y.end - y.start) / y.calls.length || x.start - y.start);
  timeline.sort((x, y) => x.time.getTime() - y.time.getTime());
  const topExternal = [...external].map(([number, count]) => ({ number, count })).sort((x, y) => y.count - x.count).slice(0, 10);
  const transferList = [...transfers.values()].sort((x, y) => Number(y.betweenSuspects) - Number(x.betweenSuspects)
    || (x.time?.getTime() ?? Infinity) - (y.time?.getTime() ?? Infinity));
  return { cdrMatches, uniqueNumbers: numbers.size, topExternal, nagad, bkash, roket, volume, timeline, records, transfers: transferList, handsets, relays, perNumber };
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
  put('Records and Findings', 14, false, 10);
  const r = facts.records;
  const all = r.cdr + r.sms + r.nagad + r.bkash + r.roket + r.lac;
  paragraph(
    `Records involving the suspects: ${all} (CDR ${r.cdr}, SMS ${r.sms}, Nagad ${r.nagad}, bKash ${r.bkash}, Roket ${r.roket}, LAC ${r.lac}), counted as the Entity Profiler counts them; the timeline above lists the ${facts.timeline.length} of them with a readable time (Roket rows have none there).`,
    9,
    TEXT_WIDTH,
  );
  y += 3;
  if (facts.perNumber.length > 0) {
    check(20);
    put('Calls and SMS of each suspect number in the CDRs (a call in both parties\' files counts once, as in the Entity Profiler):', 9);
    for (const p of facts.perNumber) {
      check(15);
      const f = p.figures;
      put(`  ${p.number}: ${f.callsOut + f.callsIn} calls (${f.callsOut} outgoing, ${f.callsIn} incoming, ${formatDuration(f.callSeconds)}), ${f.smsOut + f.smsIn} SMS (${f.smsOut} sent, ${f.smsIn} received), ${p.cdrRecords} records`, 8);
    }
    y += 3;
  }
  if (facts.transfers.length > 0) {
    const inside = facts.transfers.filter((t) => t.betweenSuspects).length;
    put(`Mobile-money transfers: ${facts.transfers.length}, ${inside} between suspects, listed first (a transfer in both parties' statements counts once)`, 9);
    for (const t of facts.transfers.slice(0, FINDINGS_LISTED)) {
      check(15);
      put(`  ${t.time ? formatDateTime(t.time) : 'N/A'} ${t.operator} ${t.from} -> ${t.to} ${t.amount.toLocaleString('en-US')}${t.id ? ` (${t.id})` : ''}`, 8);
    }
    if (facts.transfers.length > FINDINGS_LISTED) put(`  ... and ${facts.transfers.length - FINDINGS_LISTED} more transfers`, 8);
    y += 3;
  }
  for (const h of facts.handsets) {
    check(20);
    put(`${h.number} was used in ${h.imeis.length} handsets:`, 9);
    for (const i of h.imeis) put(`  ${i.imei}: ${i.first ? formatDateTime(i.first) : 'N/A'} to ${i.last ? formatDateTime(i.last) : 'N/A'}`, 8);
    y += 3;
  }
  if (facts.relays.length > 0) {
    check(20);
    put(`Call relays through the suspects (${facts.relays.length}; each called number calls the next within 60 minutes; most suspects first):`, 9);
    for (const rl of facts.relays.slice(0, FINDINGS_LISTED)) {
      check(15);
      paragraph(`${formatDateTime(new Date(rl.start))} ${rl.numbers.join(' -> ')}`, 8, TEXT_WIDTH, '  ');
    }
    if (facts.relays.length > FINDINGS_LISTED) put(`  ... and ${facts.relays.length - FINDINGS_LISTED} more relays`, 8);
  }
  y += 5;

  const mfs = facts.nagad + facts.bkash + facts.roket;
  const conclusion = wrapPdfText(
    doc,
    pdfText(
      `This case report was automatically generated by Kestrium. It summarizes ${file.caseName?.trim() ? file.caseName : 'the case'} with ${file.suspects.length} suspect(s), ${facts.cdrMatches} CDR records, ${mfs} MFS transactions, and ${facts.timeline.length} timeline events. For detailed analysis, refer to the full application data.`,
    ),
    TEXT_WIDTH,
    9,
    false,
  );
  // The conclusion and the end line stay on one page: the end line never
  // starts a page of its own.
  check(Math.max(30, MARGIN + 10 + conclusion.length * LINE + 10));
  put('Conclusion', 14, false, 10);
  for (const l of conclusion) put(l, 9);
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

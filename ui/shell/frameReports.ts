// The plain-text reports of the report dialog (summary, executive, forensic,
// investigation, statistical) and the call-duration statistics they print.
// Pure functions; the dialog supplies "now" and, for the forensic report,
// the SHA-256 of the detailed CSV it computed.
import { rowsForFields } from '../base/rowList';
import { caseNumber } from '../records/caseModel';
import type { FrameSources, SourceData } from './frameData';

export type ReportTemplate = 'summary' | 'detailed' | 'executive' | 'forensic' | 'investigation' | 'statistical';

export const REPORT_TEMPLATES: ReadonlyArray<[ReportTemplate, string]> = [
  ['summary', 'Summary'],
  ['detailed', 'Detailed'],
  ['executive', 'Executive'],
  ['forensic', 'Forensic'],
  ['investigation', 'Investigation'],
  ['statistical', 'Statistical'],
];

const DOUBLE = '═'.repeat(59);
const SINGLE = '─'.repeat(59);

const grouped = (n: number) => n.toLocaleString();

function section(lines: string[], heading: string): void {
  lines.push(SINGLE, heading, SINGLE, '');
}

function closing(lines: string[], text: string): void {
  lines.push(DOUBLE, text, DOUBLE);
}

export interface DurationStats {
  count: number;
  mean: number;
  median: number;
  min: number;
  max: number;
  stdDev: number;
  durations: number[];
}

/** A duration read as a whole number of seconds; unreadable counts as 0. */
export function wholeSeconds(value: unknown): number {
  const n = parseInt(String(value ?? '').trim(), 10);
  return Number.isFinite(n) ? n : 0;
}

/** Mean, median, min, max and population standard deviation of the durations above 0. */
export function callDurationStats(records: readonly object[]): DurationStats {
  const durations: number[] = [];
  const row = rowsForFields(records, ['CALL_DURATION']);
  for (let i = 0; i < records.length; i++) {
    const d = wholeSeconds((row(i) as Record<string, unknown>).CALL_DURATION);
    if (d > 0) durations.push(d);
  }
  const count = durations.length;
  if (count === 0) return { count, mean: 0, median: 0, min: 0, max: 0, stdDev: 0, durations };
  const sorted = [...durations].sort((a, b) => a - b);
  let sum = 0;
  for (const d of sorted) sum += d;
  const mean = sum / count;
  const mid = count >> 1;
  const median = count % 2 === 0 ? (sorted[mid - 1] + sorted[mid]) / 2 : sorted[mid];
  let sq = 0;
  for (const d of sorted) sq += (d - mean) * (d - mean);
  return { count, mean, median, min: sorted[0], max: sorted[count - 1], stdDev: Math.sqrt(sq / count), durations };
}

const BUCKETS: ReadonlyArray<[string, number, number]> = [
  ['0-30 seconds', 0, 30],
  ['30-60 seconds', 30, 60],
  ['60-120 seconds', 60, 120],
  ['120-300 seconds', 120, 300],
  ['300-600 seconds', 300, 600],
  ['600+ seconds', 600, Infinity],
];

/** Usage types by count, most frequent first (ties keep first-seen order); empty is "Unknown". */
export function usageTypeCounts(records: readonly object[]): Array<[string, number]> {
  const counts = new Map<string, number>();
  const row = rowsForFields(records, ['USAGE_TYPE']);
  for (let i = 0; i < records.length; i++) {
    const raw = (row(i) as Record<string, unknown>).USAGE_TYPE;
    const t = raw === null || raw === undefined || String(raw) === '' ? 'Unknown' : String(raw);
    counts.set(t, (counts.get(t) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1]);
}

/** Distinct numbers among the fields, each once however the files spell it (8801711... and 01711... are one). */
function distinct(records: readonly object[], fields: readonly string[]): number {
  const set = new Set<string>();
  const row = rowsForFields(records, fields);
  for (let i = 0; i < records.length; i++) {
    const r = row(i);
    for (const f of fields) {
      const v = (r as Record<string, unknown>)[f];
      if (v === null || v === undefined || v === '') continue;
      set.add(caseNumber(v) || String(v));
    }
  }
  return set.size;
}

function fileLabel(f: { name: string; sourceName: string }): string {
  return f.sourceName || f.name;
}

function usageLines(lines: string[], cdr: readonly object[], top?: number): void {
  const counts = usageTypeCounts(cdr);
  for (const [type, n] of top === undefined ? counts : counts.slice(0, top)) {
    lines.push(`  • ${type}: ${grouped(n)} (${((n / cdr.length) * 100).toFixed(1)}%)`);
  }
}

export interface ReportInput {
  template: Exclude<ReportTemplate, 'detailed'>;
  sources: FrameSources;
  /** Records of the current view's dataset. */
  datasetSize: number;
  /** The current view id, or "N/A". */
  view: string;
  now: string;
  /** SHA-256 of the detailed CSV of the dataset, for the forensic report; absent when none was computed. */
  integrity?: { fileName: string; sha256: string };
}

const SIX: ReadonlyArray<[keyof FrameSources, string]> = [
  ['cdr', 'CDR Data:'],
  ['sms', 'SMS Data:'],
  ['ipdr', 'IPDR Data:'],
  ['lac', 'LAC/Cell Data:'],
  ['nagad', 'Nagad Data:'],
  ['bkash', 'Bkash Data:'],
];

function banner(lines: string[], title: string): void {
  lines.push(DOUBLE, `  ${title}`, '  Kestrium - CDR Analysis System', DOUBLE, '');
}

export function buildTextReport(input: ReportInput): string {
  const { sources: s, view, now } = input;
  const cdr = s.cdr.records;
  const lines: string[] = [];
  switch (input.template) {
    case 'summary': {
      lines.push(DOUBLE, '  Kestrium - Analysis Report', DOUBLE, '', `Generated: ${now}`, `Current View: ${view}`, '');
      section(lines, 'SUMMARY STATISTICS');
      for (const [key, heading] of SIX) {
        const src: SourceData = s[key];
        if (src.records.length === 0) continue;
        lines.push(heading, `  - Total Records: ${src.records.length}`, `  - Total Files: ${src.files.length}`);
        if (key === 'cdr' && src.files.length > 0) lines.push(`  - Files: ${src.files.map(fileLabel).join(', ')}`);
        lines.push('');
      }
      closing(lines, 'End of Report');
      break;
    }
    case 'executive': {
      let records = 0;
      let files = 0;
      for (const [key] of SIX) {
        records += s[key].records.length;
        files += s[key].files.length;
      }
      banner(lines, 'EXECUTIVE SUMMARY REPORT');
      lines.push(`Report Generated: ${now}`, `Analysis View: ${view}`, 'Report Type: Executive Summary', '');
      section(lines, 'EXECUTIVE OVERVIEW');
      lines.push(`Total Data Records Analyzed: ${grouped(records)}`, `Total Data Files Processed: ${files}`, 'Analysis Period: All Available to Present', '');
      section(lines, 'KEY FINDINGS');
      if (cdr.length > 0) {
        lines.push('CDR Analysis:', `  • Total Call Records: ${grouped(cdr.length)}`, `  • Unique Phone Numbers: ${grouped(distinct(cdr, ['APARTY', 'BPARTY']))}`);
        let total = 0;
        const row = rowsForFields(cdr, ['CALL_DURATION']);
        for (let i = 0; i < cdr.length; i++) total += wholeSeconds((row(i) as Record<string, unknown>).CALL_DURATION);
        const mean = total / cdr.length;
        if (mean > 0) {
          lines.push(`  • Average Call Duration: ${Math.round(mean)} seconds`, `  • Total Call Time: ${Math.round(total / 60)} minutes`);
        }
        lines.push('');
      }
      section(lines, 'RECOMMENDATIONS');
      lines.push(
        '1. Review high-activity numbers for further investigation',
        '2. Analyze communication patterns and relationships',
        '3. Cross-reference with watchlist and investigation files',
        '4. Export detailed data for further analysis if needed',
        '',
      );
      closing(lines, 'End of Executive Summary');
      break;
    }
    case 'forensic': {
      banner(lines, 'FORENSIC ANALYSIS REPORT');
      lines.push(`Report Generated: ${now}`, `Analysis View: ${view}`, 'Report Type: Forensic Analysis', 'Case Reference: [To be filled]', 'Investigator: [To be filled]', '');
      section(lines, 'EVIDENCE CHAIN OF CUSTODY');
      if (s.cdr.files.length > 0) {
        lines.push('CDR Files:');
        s.cdr.files.forEach((f, k) => lines.push(`  ${k + 1}. ${fileLabel(f)}`, `     Records: ${f.records.length}`, '     Upload Date: N/A'));
        lines.push('');
      }
      section(lines, 'DATA INTEGRITY VERIFICATION');
      lines.push(`Total Records: ${grouped(input.datasetSize)}`, `Data Source: ${view}`);
      if (input.integrity) {
        lines.push('Hash Algorithm: SHA-256', `Hashed File: ${input.integrity.fileName} (the Detailed report of these records)`, `SHA-256: ${input.integrity.sha256}`);
      }
      lines.push('');
      section(lines, 'ANALYSIS FINDINGS');
      if (cdr.length > 0) {
        lines.push('Usage Type Distribution:');
        usageLines(lines, cdr, 10);
        lines.push('');
      }
      section(lines, 'CONCLUSION');
      lines.push(`This forensic report contains analysis of ${grouped(input.datasetSize)} records`);
      lines.push(
        input.integrity
          ? 'from the specified data sources. The SHA-256 above identifies the detailed CSV of these records; compare it with the exported file.'
          : 'from the specified data sources.',
      );
      lines.push('');
      closing(lines, 'End of Forensic Report');
      break;
    }
    case 'investigation': {
      banner(lines, 'INVESTIGATION REPORT');
      lines.push(`Report Generated: ${now}`, `Analysis View: ${view}`, 'Report Type: Investigation Report', '');
      section(lines, 'INVESTIGATION SUMMARY');
      lines.push('Case Details:', '  • Case Name: [To be filled]', '  • Case Number: [To be filled]', '  • Status: [To be filled]', '  • Investigator: [To be filled]', '');
      section(lines, 'DATA ANALYSIS');
      if (cdr.length > 0) {
        lines.push(
          'CDR Analysis:',
          `  • Total Records: ${grouped(cdr.length)}`,
          `  • Unique A-Parties: ${grouped(distinct(cdr, ['APARTY']))}`,
          `  • Unique B-Parties: ${grouped(distinct(cdr, ['BPARTY']))}`,
          `  • Total Unique Numbers: ${grouped(distinct(cdr, ['APARTY', 'BPARTY']))}`,
          '',
        );
      }
      section(lines, 'SUSPECTS AND ENTITIES');
      lines.push('[Suspect information to be added from Investigation Files]', '');
      section(lines, 'KEY COMMUNICATIONS');
      lines.push('[Top communication patterns to be analyzed]', '');
      section(lines, 'NEXT STEPS');
      lines.push(
        '1. Review identified communication patterns',
        '2. Cross-reference with watchlist entries',
        '3. Analyze timeline and location data',
        '4. Generate detailed sub-reports as needed',
        '',
      );
      closing(lines, 'End of Investigation Report');
      break;
    }
    case 'statistical': {
      banner(lines, 'STATISTICAL ANALYSIS REPORT');
      lines.push(`Report Generated: ${now}`, `Analysis View: ${view}`, 'Report Type: Statistical Analysis', '');
      if (cdr.length > 0) {
        const st = callDurationStats(cdr);
        section(lines, 'CALL DURATION STATISTICS');
        lines.push(
          `Sample Size: ${grouped(st.count)} calls`,
          `Mean (Average): ${st.mean.toFixed(2)} seconds`,
          `Median: ${st.median.toFixed(2)} seconds`,
          `Minimum: ${st.min} seconds`,
          `Maximum: ${st.max} seconds`,
          `Standard Deviation: ${st.stdDev.toFixed(2)} seconds`,
          '',
          'Duration Distribution:',
        );
        for (const [label, lo, hi] of BUCKETS) {
          let n = 0;
          for (const d of st.durations) if (d >= lo && d < hi) n++;
          if (n > 0) lines.push(`  • ${label}: ${grouped(n)} (${((n / st.count) * 100).toFixed(1)}%)`);
        }
        lines.push('');
      }
      section(lines, 'USAGE TYPE STATISTICS');
      if (cdr.length > 0) usageLines(lines, cdr);
      lines.push('');
      closing(lines, 'End of Statistical Analysis');
      break;
    }
  }
  return lines.join('\n');
}

/** Lower-case hex SHA-256 of a blob's bytes, or null where the page has no WebCrypto. */
export async function sha256Hex(blob: Blob): Promise<string | null> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return null;
  const digest = await subtle.digest('SHA-256', await blob.arrayBuffer());
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Data quality check of call detail records: missing and malformed fields,
// duplicates, implausibly long calls and durations on non-call records, and
// a score. Issues are counted by kind for every record, but only the first
// ones of each kind are kept as objects: a million-record store with several
// findings per record must not hold millions of issue objects. The export
// writes every issue again, streamed from the records.
import { parseDate } from '../base/dateUtils';
import { isCallUsage, type CdrRecord, type Steps } from '../cdr';
import { rowsForFields } from '../base/rowList';
import {
  DUPLICATE, INCONSISTENT, INVALID_APARTY, INVALID_BPARTY, INVALID_DATE, INVALID_DURATION, ISSUE_CODES, LONG_CALL_SECONDS, MISSING_APARTY, MISSING_BPARTY,
  MISSING_DURATION, MISSING_PROVIDER, MISSING_START, MISSING_USAGE, OUTLIER, QualityTally, type QualityCounts,
} from './qualityTally';

export type QualityIssueType = 'missing' | 'invalid' | 'duplicate' | 'outlier' | 'inconsistent';
export type QualitySeverity = 'error' | 'warning' | 'info';

export interface DataQualityIssue {
  id: string;
  type: QualityIssueType;
  severity: QualitySeverity;
  field?: string;
  recordId: string;
  description: string;
  suggestion: string;
}

export interface DataQualityReport {
  totalRecords: number;
  validRecords: number;
  invalidRecords: number;
  qualityScore: number;
  /** The first issues of every type and severity (at most `keptPerKind` each), in record order. */
  issues: DataQualityIssue[];
  /** Number of issues per "type|severity", over all records. */
  issueCounts: Record<string, number>;
  totalIssues: number;
  statistics: {
    missingFields: Record<string, number>;
    invalidFormats: Record<string, number>;
    duplicates: number;
    outliers: number;
  };
}

/** An optional 88 or +88, then 01, a digit from 3 to 9 and eight more digits. */
export const BD_PHONE_PATTERN = /^(\+?88)?01[3-9]\d{8}$/;

export { LONG_CALL_SECONDS };
export const QUALITY_CHUNK = 5_000;
/** The view lists at most 200 issues of any filter; keeping 200 of every kind serves every filter. */
export const KEPT_PER_KIND = 200;

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const blank = (v: unknown) => text(v).trim() === '';
const integerValue = (v: unknown): number => parseInt(text(v).trim(), 10);

/**
 * The findings of record i as codes, handed to `found` in code order.
 * `seen` maps the duplicate key to the index of the first record that had it.
 */
function checkRecord(r: CdrRecord, i: number, seen: Map<string, number>, found: (code: number, first?: number) => void): void {
  if (blank(r.APARTY)) found(MISSING_APARTY);
  if (blank(r.START_DTTIME)) found(MISSING_START);
  if (blank(r.USAGE_TYPE)) found(MISSING_USAGE);
  if (blank(r.BPARTY)) found(MISSING_BPARTY);
  if (blank(r.CALL_DURATION)) found(MISSING_DURATION);
  if (blank(r.PROVIDER_NAME)) found(MISSING_PROVIDER);
  if (!blank(r.APARTY) && !BD_PHONE_PATTERN.test(text(r.APARTY).trim())) found(INVALID_APARTY);
  if (!blank(r.BPARTY) && !BD_PHONE_PATTERN.test(text(r.BPARTY).trim())) found(INVALID_BPARTY);
  if (!blank(r.START_DTTIME) && parseDate(r.START_DTTIME) === null) found(INVALID_DATE);
  const duration = integerValue(r.CALL_DURATION);
  if (!blank(r.CALL_DURATION) && (Number.isNaN(duration) || duration < 0)) found(INVALID_DURATION);
  const key = `${text(r.APARTY)}|${text(r.BPARTY)}|${text(r.START_DTTIME)}|${text(r.CALL_DURATION)}`;
  const first = seen.get(key);
  if (first === undefined) seen.set(key, i);
  else found(DUPLICATE, first);
  if (duration > LONG_CALL_SECONDS) found(OUTLIER);
  if (!blank(r.USAGE_TYPE) && !isCallUsage(r) && duration > 0) found(INCONSISTENT);
}

/** The issue of finding `code` of record i (`first`: the record a duplicate repeats). */
export function issueOf(code: number, r: CdrRecord, i: number, first = -1): DataQualityIssue {
  const recordId = r.id ? String(r.id) : `record_${i}`;
  const { field } = ISSUE_CODES[code];
  switch (code) {
    case MISSING_APARTY: case MISSING_START: case MISSING_USAGE:
      return { id: `missing_${field}_${i}`, type: 'missing', severity: 'error', field, recordId, description: `Missing required field: ${field}`, suggestion: `Ensure ${field} is provided for all records` };
    case MISSING_BPARTY: case MISSING_DURATION: case MISSING_PROVIDER:
      return { id: `missing_${field}_${i}`, type: 'missing', severity: 'warning', field, recordId, description: `Missing important field: ${field}`, suggestion: `Consider providing ${field} for better analysis` };
    case INVALID_APARTY:
      return { id: `invalid_aparty_${i}`, type: 'invalid', severity: 'warning', field: 'APARTY', recordId, description: `Invalid phone number format: ${text(r.APARTY)}`, suggestion: 'Verify phone number format (should be 11 digits starting with 01)' };
    case INVALID_BPARTY:
      return { id: `invalid_bparty_${i}`, type: 'invalid', severity: 'warning', field: 'BPARTY', recordId, description: `Invalid phone number format: ${text(r.BPARTY)}`, suggestion: 'Verify phone number format' };
    case INVALID_DATE:
      return { id: `invalid_date_${i}`, type: 'invalid', severity: 'error', field: 'START_DTTIME', recordId, description: `Invalid date format: ${text(r.START_DTTIME)}`, suggestion: 'Ensure date is in valid format (YYYY-MM-DD HH:MM:SS)' };
    case INVALID_DURATION:
      return { id: `invalid_duration_${i}`, type: 'invalid', severity: 'warning', field: 'CALL_DURATION', recordId, description: `Invalid duration format: ${text(r.CALL_DURATION)}`, suggestion: 'Duration should be a non-negative integer' };
    case DUPLICATE:
      return { id: `duplicate_${i}`, type: 'duplicate', severity: 'warning', recordId, description: `Potential duplicate record (matches record at index ${first})`, suggestion: 'Review and remove duplicate if necessary' };
    case OUTLIER: {
      const duration = integerValue(r.CALL_DURATION);
      return { id: `outlier_${i}`, type: 'outlier', severity: 'info', field: 'CALL_DURATION', recordId, description: `Unusually long call duration: ${duration} seconds (${Math.round(duration / 3600)} hours)`, suggestion: 'Verify if this is correct or a data entry error' };
    }
    default:
      return { id: `inconsistent_${i}`, type: 'inconsistent', severity: 'info', field: 'CALL_DURATION', recordId, description: `Call duration present for non-call type: ${text(r.USAGE_TYPE)}`, suggestion: 'Review usage type and duration consistency' };
  }
}

/** 100 - E/N x 50 - W/N x 10 - I/N x 2, clamped to 0..100, one decimal. */
export function qualityScore(records: number, errors: number, warnings: number, issues: number): number {
  if (records === 0) return 100;
  const raw = 100 - (errors / records) * 50 - (warnings / records) * 10 - (issues / records) * 2;
  return Math.round(Math.min(100, Math.max(0, raw)) * 10) / 10;
}

/** The report of a tally of `records` (the list it counted), its kept issues made from the records. */
export function qualityReportOf(records: readonly CdrRecord[], counts: QualityCounts): DataQualityReport {
  const issueCounts: Record<string, number> = {};
  const missingFields: Record<string, number> = {};
  const invalidFormats: Record<string, number> = {};
  let errors = 0;
  let warnings = 0;
  let total = 0;
  for (const code of counts.codeOrder) {
    const { type, severity, field } = ISSUE_CODES[code];
    const n = counts.codeCounts[code];
    const kind = `${type}|${severity}`;
    issueCounts[kind] = (issueCounts[kind] ?? 0) + n;
    if (type === 'missing') missingFields[field!] = n;
    else if (type === 'invalid') invalidFormats[field!] = n;
  }
  counts.codeCounts.forEach((n, code) => {
    total += n;
    if (ISSUE_CODES[code].severity === 'error') errors += n;
    else if (ISSUE_CODES[code].severity === 'warning') warnings += n;
  });
  const issues: DataQualityIssue[] = [];
  const { kept } = counts;
  for (let k = 0; k < kept.length; k += 3) issues.push(issueOf(kept[k + 1], records[kept[k]], kept[k], kept[k + 2]));
  const n = counts.records;
  return {
    totalRecords: n, validRecords: n - counts.invalidRecords, invalidRecords: counts.invalidRecords, qualityScore: qualityScore(n, errors, warnings, total),
    issues, issueCounts, totalIssues: total,
    statistics: { missingFields, invalidFormats, duplicates: counts.codeCounts[DUPLICATE], outliers: counts.codeCounts[OUTLIER] },
  };
}

/** The fields `checkRecord` reads. */
const QUALITY_READS = ['APARTY', 'START_DTTIME', 'USAGE_TYPE', 'BPARTY', 'CALL_DURATION', 'PROVIDER_NAME'];

/** The check as steps of one chunk each (yielding the fraction done). */
export function* dataQualitySteps(records: readonly CdrRecord[], keptPerKind = KEPT_PER_KIND): Steps<DataQualityReport> {
  const seen = new Map<string, number>();
  const tally = new QualityTally(keptPerKind);
  // The checks read fields placement never fills: they are read beneath the store's placed list (from a file's
  // columns where it keeps them so), and no record is made.
  const row = rowsForFields(records, QUALITY_READS);
  for (let i = 0; i < records.length; i++) {
    checkRecord(row(i), i, seen, (code, first) => tally.add(i, code, first));
    if ((i + 1) % QUALITY_CHUNK === 0) yield (i + 1) / records.length;
  }
  return qualityReportOf(records, tally.done(records.length));
}

export interface IssueFilter {
  severity: 'all' | QualitySeverity;
  type: 'all' | QualityIssueType;
}

/** The kept issues under the filter (the view shows the first 200) and the number of all issues it matches. */
export function filteredIssues(report: DataQualityReport, filter: IssueFilter): { shown: DataQualityIssue[]; total: number } {
  let total = 0;
  for (const [kind, n] of Object.entries(report.issueCounts)) {
    const [type, severity] = kind.split('|');
    if ((filter.type === 'all' || filter.type === type) && (filter.severity === 'all' || filter.severity === severity)) total += n;
  }
  const shown = report.issues.filter((x) => (filter.type === 'all' || x.type === filter.type) && (filter.severity === 'all' || x.severity === filter.severity));
  return { shown, total };
}

const indent = (json: string, pad: string) => json.replace(/\n/g, `\n${pad}`);

/**
 * The whole report as pretty JSON, in parts: the report's own fields, then
 * every issue of every record, produced again chunk by chunk (steps yield
 * between chunks), so no list of all issues is ever built.
 */
export function* qualityReportJsonSteps(records: readonly CdrRecord[], report: DataQualityReport, parts: string[]): Steps<void> {
  const { issues: _kept, issueCounts: _counts, ...head } = report;
  const headJson = JSON.stringify(head, null, 2);
  parts.push(headJson.slice(0, -2), ',\n  "issues": [');
  const seen = new Map<string, number>();
  let first = true;
  let chunk: string[] = [];
  const emit = (issue: DataQualityIssue) => {
    chunk.push((first ? '\n    ' : ',\n    ') + indent(JSON.stringify(issue, null, 2), '    '));
    first = false;
  };
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    checkRecord(r, i, seen, (code, first) => emit(issueOf(code, r, i, first)));
    if ((i + 1) % QUALITY_CHUNK === 0) {
      parts.push(chunk.join(''));
      chunk = [];
      yield (i + 1) / records.length;
    }
  }
  parts.push(chunk.join(''), first ? ']\n}' : '\n  ]\n}');
}

// The data quality check's findings as codes, and their tally: counts per
// code, the order kinds first appeared in, and the first findings of every
// kind as (record, code, first duplicate) triples. The check over records
// (this thread) and over list columns (the tools' worker) both feed a tally,
// and the report's issue objects are made from the triples alone, so both
// give the same report. Nothing here reads a record: the module runs on a
// worker as it is.

/** What a record can lack or get wrong, in the order the check finds them. */
export const ISSUE_CODES = [
  { type: 'missing', severity: 'error', field: 'APARTY' },
  { type: 'missing', severity: 'error', field: 'START_DTTIME' },
  { type: 'missing', severity: 'error', field: 'USAGE_TYPE' },
  { type: 'missing', severity: 'warning', field: 'BPARTY' },
  { type: 'missing', severity: 'warning', field: 'CALL_DURATION' },
  { type: 'missing', severity: 'warning', field: 'PROVIDER_NAME' },
  { type: 'invalid', severity: 'warning', field: 'APARTY' },
  { type: 'invalid', severity: 'warning', field: 'BPARTY' },
  { type: 'invalid', severity: 'error', field: 'START_DTTIME' },
  { type: 'invalid', severity: 'warning', field: 'CALL_DURATION' },
  { type: 'duplicate', severity: 'warning', field: undefined },
  { type: 'outlier', severity: 'info', field: 'CALL_DURATION' },
  { type: 'inconsistent', severity: 'info', field: 'CALL_DURATION' },
] as const;

export const MISSING_APARTY = 0;
export const MISSING_START = 1;
export const MISSING_USAGE = 2;
export const MISSING_BPARTY = 3;
export const MISSING_DURATION = 4;
export const MISSING_PROVIDER = 5;
export const INVALID_APARTY = 6;
export const INVALID_BPARTY = 7;
export const INVALID_DATE = 8;
export const INVALID_DURATION = 9;
export const DUPLICATE = 10;
export const OUTLIER = 11;
export const INCONSISTENT = 12;

/** Calls longer than this many seconds are outliers. */
export const LONG_CALL_SECONDS = 36_000;

const KINDS = [...new Set(ISSUE_CODES.map((c) => `${c.type}|${c.severity}`))];
const KIND_OF = Int32Array.from(ISSUE_CODES, (c) => KINDS.indexOf(`${c.type}|${c.severity}`));

/** A tally's answer: what the report is made of. */
export interface QualityCounts {
  records: number;
  invalidRecords: number;
  /** Findings per code. */
  codeCounts: Int32Array;
  /** Codes in the order they were first found. */
  codeOrder: Int32Array;
  /** The first findings of every kind, in the order found: record index, code, the index of the record it repeats (duplicates; else -1). */
  kept: Int32Array;
}

/** Counts the findings of records handed over in order; keeps the first `keptPerKind` of each kind. */
export class QualityTally {
  private readonly counts = new Int32Array(ISSUE_CODES.length);
  private readonly kindCounts = new Int32Array(KINDS.length);
  private readonly order: number[] = [];
  private readonly kept: number[] = [];
  private invalid = 0;
  private records = 0;
  private lastErrorRecord = -1;

  constructor(private readonly keptPerKind: number) {}

  /** A finding of record `i` (records come in ascending order, each record's findings in code order). */
  add(i: number, code: number, first = -1): void {
    if (this.counts[code]++ === 0) this.order.push(code);
    const kind = KIND_OF[code];
    if (++this.kindCounts[kind] <= this.keptPerKind) this.kept.push(i, code, first);
    if (ISSUE_CODES[code].severity === 'error' && this.lastErrorRecord !== i) {
      this.lastErrorRecord = i;
      this.invalid++;
    }
  }

  /** The tally once `records` records were checked. */
  done(records: number): QualityCounts {
    this.records = records;
    return {
      records: this.records, invalidRecords: this.invalid, codeCounts: this.counts.slice(), codeOrder: Int32Array.from(this.order), kept: Int32Array.from(this.kept),
    };
  }
}

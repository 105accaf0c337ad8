// Turns the first sheet of an operator CDR workbook (any header spelling,
// with or without a header row) into canonical CDR records.
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import { processArrayInChunks, yieldToEventLoop } from '../records/batching';
import { keepRecordColumns, recordColumnSteps, recordTimeReader } from './recordColumns';
import { looksLikeDataCell, matchCdrHeader, resolveCdrHeader } from './cdrHeaders';
import { hasCdrLayoutShape } from './cdrShape';
import { mostRowsHave } from '../records/rowShapes';
import { findHeaderRow } from '../records/sheetHeaders';
import { fillFromRow, isReservedKey, planColumns, type ColumnPlan, type HeaderMatch } from '../records/headerMapping';
import { fieldColumnGroups, joinSplitTimes } from '../records/splitDateTime';
import { cellToText, sheetRowNumber, type ParsedSheet, type SheetRow } from '../records/readSpreadsheet';
import type { UploadedDataFile } from '../records/uploadedDataFile';

export const CDR_CHUNK_SIZE = 10_000;

export type CdrImportProgress = (message: string, done: number, total: number) => void;

type Layout = 'header' | 'headerless' | 'unknown';

// Each column lands on its canonical field, on the field its header names,
// or on its own header text; a header that is a record identity key (set
// after the columns) or reaches into Object.prototype gets " (column)".
function columnPlan(names: readonly string[]): ColumnPlan<string>[] {
  return planColumns(
    names.map((name, j): HeaderMatch<string> => {
      if (j < CANONICAL_CDR_FIELDS.length && name === CANONICAL_CDR_FIELDS[j]) return { field: name, exact: true };
      const match = matchCdrHeader(name);
      if (match) return { field: match.field, exact: match.exact };
      return { field: isReservedKey(name) ? `${name} (column)` : name, exact: true };
    }),
  );
}

const isEmptyText = (value: string): boolean => value === '';

// A literal, so every record starts with the same shape (fast property access on large sheets).
function newRecord(): CdrRecord {
  return {
    START_DTTIME: '', PROVIDER_NAME: '', APARTY: '', BPARTY: '', CALL_DURATION: '', USAGE_TYPE: '', NETWORK_TYPE: '',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
  } as CdrRecord;
}

function stampIdentity(record: CdrRecord, fileId: string, fileName: string, rowIndex: number): CdrRecord {
  // Set after the columns so no column can replace them.
  record.id = crypto.randomUUID();
  record.sourceFileId = fileId;
  record.fileName = fileName;
  record.rowIndex = rowIndex;
  return record;
}

function buildRecord(
  row: SheetRow,
  plan: readonly ColumnPlan<string>[],
  fileId: string,
  fileName: string,
  rowIndex: number,
): CdrRecord {
  const record = newRecord() as unknown as Record<string, string>;
  fillFromRow(record, row, plan, cellToText, isEmptyText);
  return stampIdentity(record as unknown as CdrRecord, fileId, fileName, rowIndex);
}

function buildPositionalRecord(row: SheetRow, width: number, fileId: string, fileName: string, rowIndex: number): CdrRecord {
  const record = newRecord();
  for (let k = 0; k < width; k++) record[CANONICAL_CDR_FIELDS[k]] = cellToText(row[k]);
  return stampIdentity(record, fileId, fileName, rowIndex);
}

/** Header texts the reader would give for a row ("COL_<index>" for empty cells). */
function headerTexts(row: SheetRow): string[] {
  return row.map((cell, j) => {
    const text = cellToText(cell).trim();
    return text === '' ? `COL_${j}` : text;
  });
}

interface SheetStart {
  headers: string[];
  firstRow: SheetRow | null;
  records: SheetRow[];
  /** The position of `firstRow` in `fullSheet` (rows above it are a title or banner, not records). */
  firstIndex: number;
}

/**
 * The sheet's header texts and its first row. When the used range begins with
 * a blank row the reader's headers are all placeholders and its first real
 * row sits only in `fullSheet[0]`; take that row so it is neither lost nor
 * mistaken for a title row. When the first row is neither a header nor a
 * record (a title above the header), the header row is looked for below it.
 */
function sheetStart(sheet: ParsedSheet): SheetStart {
  const firstRow = sheet.fullSheet[0] ?? null;
  if (!firstRow) return { headers: sheet.headers, firstRow: null, records: sheet.records, firstIndex: 0 };
  const fromRow = headerTexts(firstRow);
  const placeholdersOnly = sheet.headers.length > 0 && sheet.headers.every((h, j) => h === `COL_${j}`);
  const rangeBeganBlank = placeholdersOnly && fromRow.some((h, j) => h !== sheet.headers[j]);
  const headers = rangeBeganBlank ? fromRow : sheet.headers;
  if (decideLayout(headers.map((h) => String(h ?? '').trim()), headers.length) === 'unknown') {
    const at = findHeaderRow(sheet.fullSheet, (row) => decideLayout(headerTexts(row as SheetRow), row.length) === 'header');
    if (at > 0) {
      const header = sheet.fullSheet[at];
      return { headers: headerTexts(header), firstRow: header, records: sheet.fullSheet.slice(at + 1), firstIndex: at };
    }
  }
  return { headers, firstRow, records: sheet.records, firstIndex: 0 };
}

/** The records that pass `isValidCDRRecord`, with their times (`validRecordTime`, by `timeOf`) added to `times` (each time read once). */
function validOnly(records: CdrRecord[], times: number[], timeOf: (r: CdrRecord) => number): CdrRecord[] {
  const out: CdrRecord[] = [];
  for (const r of records) {
    const t = timeOf(r);
    if (Number.isNaN(t)) continue;
    out.push(r);
    times.push(t);
  }
  return out;
}

function decideLayout(titles: readonly string[], n: number): Layout {
  if (titles.filter((t) => resolveCdrHeader(t) !== null).length >= 2) return 'header';
  const dataLike = titles.filter((t) => looksLikeDataCell(t)).length;
  if (titles.length > 0 && dataLike >= Math.min(5, Math.ceil(n * 0.6))) return 'headerless';
  return 'unknown';
}

export interface CdrImportInput {
  name: string;
}

export async function importCdrFile(
  file: CdrImportInput,
  sheet: ParsedSheet,
  defaultSourceName: string,
  onProgress?: CdrImportProgress,
): Promise<UploadedDataFile<CdrRecord>> {
  const { headers: H, firstRow, records: R, firstIndex } = sheetStart(sheet);
  const canonicalCount = CANONICAL_CDR_FIELDS.length;
  const n = Math.max(H.length, R.length > 0 ? R[0].length : 0);
  const titles = H.map((h) => String(h ?? '').trim());
  const layout = decideLayout(titles, n);

  let names: string[];
  let rows: SheetRow[];
  if (layout === 'headerless') {
    names = CANONICAL_CDR_FIELDS.slice(0, Math.min(n, canonicalCount));
    rows = firstRow ? [firstRow, ...R] : [...R];
  } else if (layout === 'unknown' && n === canonicalCount && R.length > 0 && R[0].length === canonicalCount) {
    // Fourteen titles of which fewer than two are known: the operator's own
    // names for the canonical columns, in canonical order. Known titles in
    // another order are read by name below.
    names = [...CANONICAL_CDR_FIELDS];
    rows = R;
  } else {
    names = H.length < n ? [...H, ...new Array<string>(n - H.length).fill('')] : [...H];
    rows = R;
  }
  if (names.length === 0 && rows.length > 0) {
    names = CANONICAL_CDR_FIELDS.slice(0, n === 0 ? canonicalCount : Math.min(n, canonicalCount));
  }

  const fileId = crypto.randomUUID();
  // rowIndex is the sheet's own row number, blank rows counted: investigators quote it.
  const rowsStart = layout === 'headerless' ? firstIndex : firstIndex + 1;
  const plan = columnPlan(names);
  // A day column beside a time-of-day column: the record's time is the two together.
  if (layout !== 'headerless') rows = joinSplitTimes(names, rows, 0, fieldColumnGroups(plan, ['START_DTTIME']));
  const report = (done: number, total: number) => onProgress?.(`Processing ${done}/${total} rows...`, done, total);

  // Records are validated chunk by chunk so no pass over the whole sheet blocks the window.
  // Columns are read by position only when the cells sit where the operator
  // layout puts a CDR's time, parties and usage type.
  const layoutFits = (candidates: readonly SheetRow[]) => mostRowsHave(candidates, hasCdrLayoutShape);
  // The times of the kept records, in their order: the store's time column.
  const times: number[] = [];
  const timeOf = recordTimeReader();
  let records = layout === 'headerless' && !layoutFits(rows) ? [] : await processArrayInChunks(
    rows,
    (chunk, offset) => validOnly(chunk.map((row, i) => buildRecord(row, plan, fileId, file.name, sheetRowNumber(sheet, rowsStart + offset + i))), times, timeOf),
    CDR_CHUNK_SIZE,
    report,
  );

  const again = H.length === 0 || !firstRow ? rows : [firstRow, ...R];
  const againStart = again === rows ? rowsStart : firstIndex;
  // Titles of which two or more are known are never set aside for the canonical order.
  if (records.length === 0 && rows.length > 0 && layout === 'unknown' && layoutFits(rows)) {
    // Nothing valid under the sheet's own titles: read the columns in canonical order instead.
    const width = Math.min(n, canonicalCount);
    records = await processArrayInChunks(
      again,
      (chunk, offset) => validOnly(chunk.map((row, i) => buildPositionalRecord(row, width, fileId, file.name, sheetRowNumber(sheet, againStart + offset + i))), times, timeOf),
      CDR_CHUNK_SIZE,
      report,
    );
  }

  // What the store's filters test, read now in steps that let the window
  // paint, so adding the file to the store does not read a million rows at once.
  const steps = recordColumnSteps(records, times);
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) {
      keepRecordColumns(records, step.value);
      break;
    }
    await yieldToEventLoop();
  }

  return {
    id: fileId,
    name: file.name,
    sourceName: defaultSourceName,
    records,
    headers: names.length > 0 ? names : [...H],
  };
}

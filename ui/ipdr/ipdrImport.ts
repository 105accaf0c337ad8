// IPDR sheets of any operator spelling into IpdrRecords. The header row may
// sit below title lines; columns without a field keep a generated key.
import type { IpdrRecord } from './ipdrRecord';
import { isReservedKey } from '../records/headerMapping';
import { parseExcelFileWithProgress, type ParsedSheet, type ReadProgress, type SheetRow } from '../records/readSpreadsheet';
import {
  type ParseResult, aliasTable, cellText, chooseHeaderRow, isBlankOrNa, keyPrefixes, planColumns, readLeadingNumber, readTimeText,
} from '../records/sheetHeaders';
import { describedResolver, fieldsOfKind } from '../records/sourceDescription';
import { IPDR_DESCRIPTION, type IpdrField } from './ipdrDescription';
import { emptyReading, headerTexts } from '../records/sheetRecords';
import { belowHeaderColumns, type BodyReading } from '../records/sheetColumns';
import { readAllRows, type SheetReading } from '../records/streamedSheet';
import { fieldColumnGroups, findSplitTimes, type SampleWatch } from '../records/splitDateTime';

export type { IpdrField } from './ipdrDescription';

const ipdrResolver = describedResolver(IPDR_DESCRIPTION);
const ipdrKeys = new Set(ipdrResolver.keys);
const ipdrPrefixes = keyPrefixes(ipdrResolver.keys);
const NUMERIC = new Set<string>(fieldsOfKind(IPDR_DESCRIPTION, 'number'));
const TIME_FIELDS = fieldsOfKind(IPDR_DESCRIPTION, 'time');
const TIME = new Set<string>(TIME_FIELDS);

function generatedKey(header: string): string {
  const key = header.toLowerCase().replace(/\s+/g, '_').replace(/[^a-z0-9_]/g, '');
  return key === '' ? `unknown_${header}` : key;
}

/** The field of an IPDR header, or a key generated from it (never empty). */
export function resolveIpdrHeader(header: unknown): string {
  const text = header == null ? '' : cellText(header);
  if (text === '') return 'UNKNOWN_EMPTY_IPDR_HEADER_COL_0';
  return ipdrResolver.match(text)?.field ?? generatedKey(text);
}

/** The record key the import keeps a column's values under: its field, else its generated key (set apart from the record's own keys). */
export function ipdrRecordKey(header: unknown): string {
  const m = ipdrResolver.match(header);
  if (m) return m.field;
  const key = resolveIpdrHeader(header);
  return isReservedKey(key) ? `${key}_column` : key;
}

export const IPDR_CHUNK_SIZE = 10_000;

function convertIpdrCell(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  if (isBlankOrNa(text)) return undefined;
  if (NUMERIC.has(key)) return readLeadingNumber(typeof cell === 'number' ? cell : text);
  if (TIME.has(key)) return readTimeText(text);
  return text;
}

/**
 * The IPDR reading of a sheet whose first rows (or all rows) are `fullSheet`:
 * the header row chosen among the first rows, the records kept as the file's
 * columns (`reading` gives another keeping).
 */
export function ipdrReading(fullSheet: readonly SheetRow[], file: { name: string }, reading: BodyReading = belowHeaderColumns): SheetReading<IpdrRecord> {
  if (fullSheet.length === 0) {
    console.warn('IPDR sheet has no rows; no records.');
    return emptyReading([...ipdrResolver.keys]);
  }
  const headerRow = chooseHeaderRow(fullSheet, { isKey: (t) => ipdrKeys.has(t), prefixes: ipdrPrefixes });
  const headers = headerTexts(fullSheet[headerRow]);
  const plan = planColumns(
    headers.map((h) => ({ key: ipdrRecordKey(h), fuzzy: !(ipdrResolver.match(h)?.exact ?? true) })),
  );
  const watch: SampleWatch = { open: false };
  const splits = findSplitTimes(headers, fullSheet, headerRow + 1, fieldColumnGroups(plan, TIME_FIELDS), watch);
  // A row none of whose cells gives a value is no record.
  return reading<IpdrRecord>(file, headers, {
    headerRow, plan, convert: convertIpdrCell, keep: (_record, filled) => filled, splits, open: watch.open,
  });
}

/** Records of a sheet's rows, the header row chosen among the first rows. */
export async function parseIpdrRows(
  fullSheet: readonly SheetRow[],
  file: { name: string },
  rowNumbers?: readonly number[],
): Promise<ParseResult<IpdrRecord>> {
  const reading = ipdrReading(fullSheet, file);
  await readAllRows(reading, fullSheet, rowNumbers, IPDR_CHUNK_SIZE);
  return { records: reading.records, headers: reading.headers };
}

export async function parseIpdrFile(file: File, onProgress?: ReadProgress): Promise<ParseResult<IpdrRecord>> {
  const sheet: ParsedSheet = await parseExcelFileWithProgress(file, onProgress);
  return parseIpdrRows(sheet.fullSheet, file, sheet.rowNumbers);
}

// SMS sheets of any operator spelling into SmsRecords; sender and receiver
// come from the stated direction.
import { isIncomingSMS, isOutgoingSMS } from '../records/usageTypes';
import type { SmsRecord } from './smsRecord';
import { readSheetRowsKeepingBlanks, type SheetRow } from '../records/readSpreadsheet';
import {
  type ParseResult, aliasTable, cellText, chooseHeaderRow, keyPrefixes, planColumns, readTimeText,
} from '../records/sheetHeaders';
import { describedResolver } from '../records/sourceDescription';
import { SMS_DESCRIPTION, type SmsField } from './smsDescription';
import { emptyReading, headerTexts } from '../records/sheetRecords';
import { belowHeaderColumns, type BodyReading } from '../records/sheetColumns';
import { readAllRows, type SheetReading } from '../records/streamedSheet';
import { isReservedKey } from '../records/headerMapping';
import { fieldColumnGroups, findSplitTimes, type SampleWatch } from '../records/splitDateTime';

export type { SmsField } from './smsDescription';

const smsResolver = describedResolver(SMS_DESCRIPTION);
const smsKeys = new Set(smsResolver.keys);
const smsPrefixes = keyPrefixes(smsResolver.keys);

/** The SMS field of a header, or null. */
export function resolveSmsHeader(header: unknown): SmsField | null {
  return smsResolver.match(header)?.field ?? null;
}

export const SMS_CHUNK_SIZE = 10_000;

function convertSmsCell(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  return key === 'Timestamp' && text !== '' ? readTimeText(text) : text;
}

/**
 * Sender and receiver from the direction, read with the same case-blind
 * usage-type tests as the CDRs (outgoing first): "smsmt" is incoming like
 * "SMSMT"; any other direction counts as sent by the subscriber.
 */
export function deriveSmsParties(record: Record<string, unknown>): void {
  delete record.Initiator;
  delete record.Recipient;
  const direction = record.OriginalDirection as string | undefined;
  const incoming = !isOutgoingSMS(direction) && isIncomingSMS(direction);
  const from = incoming ? record.OtherPartyOrServiceInRecord : record.PrimaryUserInRecord;
  const to = incoming ? record.PrimaryUserInRecord : record.OtherPartyOrServiceInRecord;
  if (from !== undefined) record.Initiator = from;
  if (to !== undefined) record.Recipient = to;
}

const nonEmpty = (v: unknown) => typeof v === 'string' && v !== '';

/** A message is kept when it has a text and at least one party. */
function keepSms(record: Record<string, unknown>): boolean {
  deriveSmsParties(record);
  if (!nonEmpty(record.Content)) return false;
  return ['PrimaryUserInRecord', 'OtherPartyOrServiceInRecord', 'Initiator', 'Recipient'].some((k) => nonEmpty(record[k]));
}

/**
 * The SMS reading of a sheet whose first rows (or all rows) are `rows`: the
 * header row and the column plan, then the records of the rows handed on,
 * kept as the file's columns (`reading` gives another keeping).
 */
export function smsReading(rows: readonly SheetRow[], file: { name: string }, reading: BodyReading = belowHeaderColumns): SheetReading<SmsRecord> {
  if (rows.length === 0) {
    console.warn('SMS sheet has no rows; no records.');
    return emptyReading([...smsResolver.keys]);
  }
  const headerRow = chooseHeaderRow(rows, { isKey: (t) => smsKeys.has(t), prefixes: smsPrefixes });
  const headers = headerTexts(rows[headerRow]);
  // A column the SMS fields do not know is kept under its own title, as the grid shows it.
  const plan = planColumns(
    headers.map((h, j) => {
      const m = smsResolver.match(h);
      if (m) return { key: m.field as string, fuzzy: !m.exact };
      const untitled = cellText(rows[headerRow][j]) === '';
      return { key: untitled || isReservedKey(h) ? null : h, fuzzy: false };
    }),
  );
  const watch: SampleWatch = { open: false };
  const splits = findSplitTimes(headers, rows, headerRow + 1, fieldColumnGroups(plan, ['Timestamp']), watch);
  return reading<SmsRecord>(file, headers, { headerRow, plan, convert: convertSmsCell, keep: keepSms, splits, open: watch.open });
}

/** The records of a sheet's rows; `rowNumbers` gives each row's number in the sheet, else its position counts. */
export async function parseSmsRows(rows: readonly SheetRow[], file: { name: string }, rowNumbers?: readonly number[]): Promise<ParseResult<SmsRecord>> {
  const reading = smsReading(rows, file);
  await readAllRows(reading, rows, rowNumbers, SMS_CHUNK_SIZE);
  return { records: reading.records, headers: reading.headers };
}

/** Reads the first sheet (blank rows kept) and parses it; rejects when the file cannot be read. */
export async function parseSMSExcelFile(file: File): Promise<ParseResult<SmsRecord>> {
  try {
    const rows = await readSheetRowsKeepingBlanks(file);
    return await parseSmsRows(rows, file);
  } catch (err) {
    console.error('Error in parseSMSExcelFile:', err);
    throw err;
  }
}

// LAC/cell dumps of any operator spelling into LacRecords. Blank rows are
// read and fall out because they name neither a LAC nor a cell.
import type { LacRecord } from './lacRecord';
import { processArrayInChunks } from '../records/batching';
import { readSheetRowsKeepingBlanks, type SheetRow } from '../records/readSpreadsheet';
import {
  type ParseResult, aliasTable, cellText, chooseHeaderRow, fillColumns, isBlankOrNa, makeAliasResolver, planColumns, readLeadingNumber,
  readTimeText, squeezeBasic,
} from '../records/sheetHeaders';
import { fieldColumnGroups, joinSplitTimes } from '../records/splitDateTime';

export type LacField =
  | 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'CELL_ID' | 'IMEI'
  | 'ADDRESS' | 'DATA_KB';

export const LAC_HEADER_ALIASES = aliasTable<LacField>([
  ['DATE_TIME', ['start', 'start_dttime', 'startdttime', 'date_time', 'datetime', 'date time', 'eventdate', 'event_date', 'event date', 'transdate', 'trans_date', 'trans date', 'timestamp', 'call time', 'calltime']],
  ['MSISDN', ['msisdn', 'number', 'phone', 'subscriber', 'aparty', 'a_party', 'a party', 'service_number', 'servicenumber', 'service number', 'subno', 'sub_no', 'sub no']],
  ['OTHER_PARTY_NUMBER', ['other_party_number', 'otherpartynumber', 'bparty', 'b_party', 'b party', 'bsub', 'b_sub', 'b sub', 'callee', 'called']],
  ['USAGE_TYPE', ['usage_type', 'usagetype', 'usage type', 'call type', 'calltype']],
  ['CALL_DURATION', ['call_duration', 'callduration', 'call duration', 'duration', 'actduration', 'act_duration', 'act duration']],
  ['LAC', ['lac', 'lacstarta', 'lac_starta', 'location area', 'locationarea', 'location_area_code', 'enodeb', 'enode b', 'enode_b', 'enb', 'lacid', 'lac_id', 'lac id']],
  ['CELL_ID', ['cell_id', 'cellid', 'cell id', 'cell', 'cistarta', 'cisstarta', 'ci', 'ci_starta']],
  ['IMEI', ['imei', 'imei_sv', 'imeinumber', 'imei_number', 'imei number']],
  ['ADDRESS', ['address', 'location', 'site', 'subscriber_address', 'subscriberaddress', 'subscriber address', 'subscriber_location', 'subscriberlocation', 'subscriber location']],
  ['DATA_KB', ['data_kb', 'datakb', 'data kb']],
]);

const lacResolver = makeAliasResolver(LAC_HEADER_ALIASES, { exactCase: false, squeeze: squeezeBasic });

/** The LAC field of a header, or null. */
export function resolveLacHeader(header: unknown): LacField | null {
  return lacResolver.match(header)?.field ?? null;
}

export const LAC_CHUNK_SIZE = 10_000;

function convertLacCell(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  if (isBlankOrNa(text)) return undefined;
  if (key === 'CALL_DURATION') return readLeadingNumber(typeof cell === 'number' ? cell : text);
  if (key === 'DATE_TIME') return readTimeText(text);
  return text;
}

export async function parseLacRows(rows: readonly SheetRow[], file: { name: string }): Promise<ParseResult<LacRecord>> {
  if (rows.length === 0) {
    console.warn('LAC sheet has no rows; no records.');
    return { records: [], headers: ['DATE_TIME', 'MSISDN', 'LAC', 'CELL_ID'] };
  }
  const headerRow = chooseHeaderRow(rows, { isKey: (t) => resolveLacHeader(t) !== null });
  const headers = rows[headerRow].map((c, j) => cellText(c) || `COL_${j}`);
  const plan = planColumns(
    headers.map((h, j) => {
      const m = lacResolver.match(h);
      return m ? { key: m.field as string, fuzzy: !m.exact } : { key: `EXTRA_${j}`, fuzzy: false };
    }),
  );
  const body = joinSplitTimes(headers, rows, headerRow + 1, fieldColumnGroups(plan, ['DATE_TIME'])).slice(headerRow + 1);
  const records = await processArrayInChunks(
    body,
    (chunk, offset) => {
      const out: LacRecord[] = [];
      for (let i = 0; i < chunk.length; i++) {
        const record: Record<string, unknown> = {};
        fillColumns(record, chunk[i], plan, convertLacCell);
        if (!record.LAC && !record.CELL_ID) continue;
        const rowIndex = headerRow + 1 + offset + i + 1;
        record.id = `${file.name}-${rowIndex}`;
        record.sourceFileId = file.name;
        record.fileName = file.name;
        record.rowIndex = rowIndex;
        out.push(record as unknown as LacRecord);
      }
      return out;
    },
    LAC_CHUNK_SIZE,
  );
  if (records.length === 0 && body.length > 0) {
    console.warn('No LAC record kept: no row names a LAC or a cell. First row after the header:', body[0]);
  }
  return { records, headers };
}

/** Reads the first sheet (blank rows kept) and parses it; rejects when the file cannot be read. */
export async function parseLACExcelFile(file: File): Promise<ParseResult<LacRecord>> {
  try {
    const rows = await readSheetRowsKeepingBlanks(file);
    return await parseLacRows(rows, file);
  } catch (err) {
    console.error('Error in parseLACExcelFile:', err);
    throw err;
  }
}

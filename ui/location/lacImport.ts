// LAC/cell dumps of any operator spelling into LacRecords. Blank rows are
// read and fall out because they name neither a LAC nor a cell.
import type { LacRecord } from './lacRecord';
import { processArrayInChunks } from '../records/batching';
import { readSheetRowsKeepingBlanks, type SheetRow } from '../records/readSpreadsheet';
import {
  type ParseResult, aliasTable, cellText, chooseHeaderRow, fillColumns, isBlankOrNa, planColumns, readLeadingNumber, readTimeText,
} from '../records/sheetHeaders';
import { describedResolver } from '../records/sourceDescription';
import { LAC_DESCRIPTION, type LacField } from './lacDescription';
import { fieldColumnGroups, joinSplitTimes } from '../records/splitDateTime';
import { isReservedKey } from '../records/headerMapping';

export type { LacField } from './lacDescription';

const lacResolver = describedResolver(LAC_DESCRIPTION);

/** The LAC field of a header, or null. */
export function resolveLacHeader(header: unknown): LacField | null {
  return lacResolver.match(header)?.field ?? null;
}

export const LAC_CHUNK_SIZE = 10_000;

// Keys the record sets itself (tower enrichment): a column of that title is kept beside them.
const ENRICHED_KEYS = new Set(['latitude', 'longitude', 'derivedLocationSource']);

/** The key a column the LAC fields do not know is kept under: its own title, unless the record uses that key itself. */
export function lacColumnKey(header: string): string {
  return isReservedKey(header) || ENRICHED_KEYS.has(header) ? `${header}_column` : header;
}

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
  // A column the LAC fields do not know is kept under its own title, as the grid shows it.
  const plan = planColumns(
    headers.map((h) => {
      const m = lacResolver.match(h);
      return m ? { key: m.field as string, fuzzy: !m.exact } : { key: lacColumnKey(h), fuzzy: false };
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

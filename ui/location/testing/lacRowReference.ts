// The LAC records of a sheet made the plain way, one object per row straight
// from its cells, as the tests' reference for the import that maps rows to
// columns (on the page or on the reader's worker) and makes records from them.
import type { LacRecord } from '../lacRecord';
import { planLacSheet } from '../lacImport';
import type { SheetRow } from '../../records/readSpreadsheet';
import { cellText, fillColumns, isBlankOrNa, readLeadingNumber, readTimeText } from '../../records/sheetHeaders';
import { joinSplitRows } from '../../records/splitDateTime';

function cellValue(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  if (isBlankOrNa(text)) return undefined;
  if (key === 'CALL_DURATION') return readLeadingNumber(typeof cell === 'number' ? cell : text);
  if (key === 'DATE_TIME') return readTimeText(text);
  return text;
}

/** The records of a sheet's rows (from its first, blank rows kept), named "<file name>-<row>". */
export function referenceLacRecords(rows: readonly SheetRow[], fileName: string): LacRecord[] {
  if (rows.length === 0) return [];
  const p = planLacSheet(rows);
  const out: LacRecord[] = [];
  for (let at = p.headerRow + 1; at < rows.length; at++) {
    const record: Record<string, unknown> = {};
    fillColumns(record, joinSplitRows(rows[at], p.splits), p.plan, cellValue);
    if (!record.LAC && !record.CELL_ID) continue;
    Object.assign(record, { id: `${fileName}-${at + 1}`, sourceFileId: fileName, fileName, rowIndex: at + 1 });
    out.push(record as LacRecord);
  }
  return out;
}

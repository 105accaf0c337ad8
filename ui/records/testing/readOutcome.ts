// What a reading of a workbook gave, in a form that crosses from a page to
// the test unchanged (no Date objects, no typed arrays): its rows, or the
// refusal the panel shows. Shared by the unit tests and the browser flows.
import type { ParsedSheet } from '../readSpreadsheet';

export type ReadOutcome = { headers: string[]; rows: unknown[][]; rowNumbers: number[] | null } | { refused: string };

function plain(cell: unknown): unknown {
  return cell instanceof Date ? `date ${Number.isNaN(cell.getTime()) ? 'invalid' : cell.toISOString()}` : cell;
}

export function sheetOutcome(sheet: ParsedSheet): ReadOutcome {
  return { headers: sheet.headers, rows: sheet.fullSheet.map((row) => row.map(plain)), rowNumbers: sheet.rowNumbers ?? null };
}

/** The outcome of `read`: the sheet, or the refusal's message. */
export async function readOutcome(read: () => Promise<ParsedSheet>): Promise<ReadOutcome> {
  try {
    return sheetOutcome(await read());
  } catch (err) {
    return { refused: err instanceof Error ? err.message : String(err) };
  }
}

// IP-telephony call logs: a provider sheet with a free-text direction column
// ("Outgoing call to 8801711223344 (IMO)") becomes VoIP call records.
import { parseDate } from '../base/dateUtils';
import type { VoipRecord } from './voipRecord';
import { applyColumns, leadingNumber, planColumns, type HeaderMatch } from '../records/headerMapping';
import { cellToText, parseExcelFileWithProgress, type ReadProgress, type SheetRow } from '../records/readSpreadsheet';
import { findHeaderRow } from '../records/sheetHeaders';
import { describedResolver } from '../records/sourceDescription';
import { VOIP_DESCRIPTION, type VoipHeaderField } from './voipDescription';
import { fieldColumnGroups, findSplitTimes, joinSplitRows, type SampleWatch } from '../records/splitDateTime';
import type { SheetReading } from '../records/streamedSheet';
import { RowColumnsFill } from '../records/rowColumnsFill';
import type { ImportedRow } from '../records/uploadedDataFile';

export type { VoipHeaderField } from './voipDescription';

const voipResolver = describedResolver(VOIP_DESCRIPTION);

// Only the fields with spellings are ever matched: the others come from the direction column.
export function matchVoipHeader(header: unknown): HeaderMatch<VoipHeaderField> | null {
  return voipResolver.match(header) as HeaderMatch<VoipHeaderField> | null;
}

export function resolveVoipHeader(header: unknown): VoipHeaderField | null {
  return matchVoipHeader(header)?.field ?? null;
}

export interface VoipDirection {
  destinationPhoneNumber: string;
  callType: string;
  direction: 'Outgoing' | 'Incoming' | 'Unknown';
  status?: string;
}

// Other texts are a number when they are written as one (digits with the usual separators).
const BARE_NUMBER = /^\+?[\d\s\-().]*\d[\d\s\-().]*$/;

// The service label in brackets may be missing; the number is still the other party.
const OUTGOING = /outgoing call to\s*(\d+)\s*(?:\(([^)]*)\))?/i;
const INCOMING = /incoming call from\s*(\d+)\s*(?:\(([^)]*)\))?/i;

export function parseVoipDirection(text: string): VoipDirection {
  const out = OUTGOING.exec(text);
  if (out) return { destinationPhoneNumber: out[1], callType: out[2] ?? 'Unknown', direction: 'Outgoing' };
  const inc = INCOMING.exec(text);
  if (inc) return { destinationPhoneNumber: inc[1], callType: inc[2] ?? 'Unknown', direction: 'Incoming' };
  const rest = text.trim();
  if (BARE_NUMBER.test(rest)) return { destinationPhoneNumber: rest, callType: 'Unknown', direction: 'Unknown' };
  // Words such as "Missed call" are what happened to the call, not its other party.
  return { destinationPhoneNumber: '', callType: 'Unknown', direction: 'Unknown', ...(rest ? { status: rest } : {}) };
}

type VoipCellValue = string | number;

function readVoipCell(cell: unknown, field: VoipHeaderField): VoipCellValue | undefined {
  if (cell == null || cell === '') return undefined;
  const text = cellToText(cell);
  if (field === 'timestamp') {
    const when = parseDate(text);
    return when ? when.toISOString() : text;
  }
  if (field === 'durationMinutes') {
    const n = leadingNumber(text);
    return Number.isNaN(n) ? 0 : n;
  }
  return text;
}

export interface VoipParseResult {
  records: VoipRecord[];
  headers: string[];
}

/** Whether a row names the two columns a VoIP record needs: the phone number and the direction. */
function namesVoipColumns(row: ArrayLike<unknown>): boolean {
  const fields = new Set(Array.from(row, (c) => matchVoipHeader(cellToText(c))?.field));
  return fields.has('sourcePhoneNumber') && fields.has('direction');
}

/**
 * The VoIP reading of a sheet whose first rows (or all rows) are `rows` (the
 * titles first, or under a title among the first rows); a sheet without rows
 * is refused. With `asColumns` the records are kept as the file's columns
 * (`records/rowColumnsFill.ts`), each made when read, and named
 * "<file name>-<row>" until the panel names them; else each is made whole.
 */
export function voipReading(fileName: string, rows: readonly ArrayLike<unknown>[], asColumns = false): SheetReading<VoipRecord> {
  if (rows.length === 0) throw new Error('File appears to be empty.');
  const at = findHeaderRow(rows, namesVoipColumns);
  const headers = Array.from(rows[at], (c) => cellToText(c).trim());
  const plans = planColumns(headers.map(matchVoipHeader));
  const watch: SampleWatch = { open: false };
  const splits = findSplitTimes(headers, rows, at + 1, fieldColumnGroups(plans, ['timestamp']), watch);
  const made: VoipRecord[] = [];
  const fill = asColumns ? new RowColumnsFill(fileName, { idFirst: true }) : null;
  let listed: { count: number; list: VoipRecord[] } | null = null;
  let position = 0;
  return {
    headers,
    open: watch.open,
    get records() {
      if (!fill) return made;
      if (listed?.count !== fill.length) listed = { count: fill.length, list: fill.records<VoipRecord>() };
      return listed.list;
    },
    take(taken, rowNumbers) {
      for (let i = 0; i < taken.length; i++, position++) {
        if (position <= at) continue;
        const y = position - 1;
        const row = splits.length > 0 ? joinSplitRows(taken[i], splits) : taken[i];
        const values: Partial<Record<VoipHeaderField, VoipCellValue>> = {};
        applyColumns(row, plans, readVoipCell, values);
        // The record's fields after its id, source, file name and row.
        const call = {
          sourcePhoneNumber: values.sourcePhoneNumber == null ? '' : String(values.sourcePhoneNumber),
          destinationPhoneNumber: '',
          direction: 'Unknown',
          callType: 'Unknown',
        } as Omit<VoipRecord, keyof ImportedRow>;
        if (values.timestamp !== undefined) call.timestamp = String(values.timestamp);
        if (values.ipAddress !== undefined) call.ipAddress = String(values.ipAddress);
        if (values.durationMinutes !== undefined) call.durationMinutes = values.durationMinutes as number;
        if (values.direction !== undefined) Object.assign(call, parseVoipDirection(String(values.direction)));
        if (call.sourcePhoneNumber === '' || (call.destinationPhoneNumber === '' && call.status === undefined)) continue;
        if (fill) fill.add(call, rowNumbers[i]);
        else made.push({ id: `${fileName}-${y}`, sourceFileId: fileName, fileName, rowIndex: rowNumbers[i], ...call });
      }
    },
  };
}

/** The rows of a read sheet (the titles first, or under a title among the first rows) as VoIP records. */
export function buildVoipRecords(fileName: string, rows: readonly ArrayLike<unknown>[], rowNumbers?: readonly number[]): VoipParseResult {
  const reading = voipReading(fileName, rows);
  reading.take(rows as readonly SheetRow[], rows.map((_, i) => rowNumbers?.[i] ?? i + 1));
  return { records: reading.records, headers: reading.headers };
}

export async function parseVoIPExcelFile(file: File, onProgress?: ReadProgress): Promise<VoipParseResult> {
  try {
    const sheet = await parseExcelFileWithProgress(file, onProgress);
    return buildVoipRecords(file.name, sheet.fullSheet, sheet.rowNumbers);
  } catch (err) {
    console.error('Error in parseVoIPExcelFile:', err);
    throw err;
  }
}

// Operators often write a record's time in two columns: "Call Date" holding
// the day and "Call Time" holding the time of day. Read alone, the time
// column gives the office suite's day zero (31/12/1899, or 01/01/1904 in
// 1904-based books) and the date column midnight. Where one column gives
// dates without a time and another times without a date, every import reads
// the record's time as the two together. No React here.
import { parseDate } from '../base/dateUtils';
import { cellToText, type SheetRow } from './readSpreadsheet';

export type TimeCellShape = 'blank' | 'date' | 'time' | 'dateTime' | 'other';

const TIME_OF_DAY = /^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:\s*([AaPp])\.?\s*[Mm]\.?)?$/;

/** Whether a date cell stands on the office suite's day zero: a time of day without a date. */
function onDayZero(d: Date): boolean {
  const y = d.getUTCFullYear();
  const m = d.getUTCMonth();
  const day = d.getUTCDate();
  return (y === 1899 && m === 11 && (day === 30 || day === 31)) || (y === 1904 && m === 0 && day === 1);
}

/** What a cell of a time column holds: a date alone, a time of day alone, both, or something else. */
export function timeCellShape(cell: unknown): TimeCellShape {
  if (cell instanceof Date) {
    if (Number.isNaN(cell.getTime())) return 'other';
    if (onDayZero(cell)) return 'time';
    const midnight = cell.getUTCHours() === 0 && cell.getUTCMinutes() === 0 && cell.getUTCSeconds() === 0 && cell.getUTCMilliseconds() === 0;
    return midnight ? 'date' : 'dateTime';
  }
  if (typeof cell !== 'string') return cell == null || cell === '' ? 'blank' : 'other';
  const text = cell.trim();
  if (text === '') return 'blank';
  if (TIME_OF_DAY.test(text)) return 'time';
  if (parseDate(text) === null) return 'other';
  return text.includes(':') || /^\d{14}$/.test(text) ? 'dateTime' : 'date';
}

const SAMPLE_CELLS = 200;

/**
 * Set by `findSplitDateTime` when its answer rests on a column whose sample
 * the rows given did not fill: more rows of the same sheet could change it.
 */
export interface SampleWatch {
  open: boolean;
}

/** Whether the column's non-blank cells below `start` (a sample of them) all have the shape. */
function sampledColumnIs(rows: readonly ArrayLike<unknown>[], start: number, column: number, shape: TimeCellShape, watch?: SampleWatch): boolean {
  let seen = 0;
  for (let r = start; r < rows.length && seen < SAMPLE_CELLS; r++) {
    const s = timeCellShape(rows[r][column]);
    if (s === 'blank') continue;
    if (s !== shape) return false;
    seen++;
  }
  if (watch && seen < SAMPLE_CELLS) watch.open = true;
  return seen > 0;
}

// The partner column's title must say what it holds: a duration written
// "00:03:15" is a time of day by its cells.
const DATE_TITLE = /date|day|তারিখ/i;
const TIME_TITLE = /time|hour|সময়/i;
const NOT_A_CLOCK = /duration|length|elapsed|period/i;

function nearest(candidates: number[], to: number): number | undefined {
  return [...candidates].sort((a, b) => Math.abs(a - to) - Math.abs(b - to) || a - b)[0];
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** Hours, minutes and seconds of a time-of-day cell; null when it is none. */
function clockOf(cell: unknown): [number, number, number] | null {
  if (cell instanceof Date) return Number.isNaN(cell.getTime()) ? null : [cell.getUTCHours(), cell.getUTCMinutes(), cell.getUTCSeconds()];
  const m = TIME_OF_DAY.exec(cellToText(cell).trim());
  if (!m) return null;
  let h = Number(m[1]);
  const mi = Number(m[2]);
  const s = m[3] === undefined ? 0 : Number(m[3]);
  if (m[4] !== undefined) {
    if (h < 1 || h > 12) return null;
    const pm = m[4].toLowerCase() === 'p';
    h = h === 12 ? (pm ? 12 : 0) : pm ? h + 12 : h;
  }
  if (h > 23 || mi > 59 || s > 59) return null;
  return [h, mi, s];
}

/**
 * One cell of the day and one of the time of day as one value: a date cell
 * with the sheet's wall clock in its UTC fields when the day is a date cell,
 * else the day's text followed by the 24-hour time, which the shared date
 * parser reads as it reads a one-column date-time. Null when either is missing.
 */
export function joinDateAndTime(day: unknown, time: unknown): Date | string | null {
  const clock = clockOf(time);
  if (!clock) return null;
  const [h, mi, s] = clock;
  if (day instanceof Date) {
    if (Number.isNaN(day.getTime())) return null;
    return new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate(), h, mi, s));
  }
  const text = cellToText(day).trim();
  if (text === '') return null;
  return `${text} ${pad2(h)}:${pad2(mi)}:${pad2(s)}`;
}

export interface SplitDateTime {
  /** The column giving the day. */
  dayColumn: number;
  /** The column giving the time of day. */
  timeColumn: number;
  /** The columns of the time field, which take the joined value. */
  fieldColumns: number[];
}

/**
 * Where the columns of one time field (`fieldColumns`, those its header
 * resolves to) and their neighbours split the time in two: a time-of-day
 * column with a day column beside it, or the other way round. The partner
 * outside the field must be titled as a date (or a time) and not as a duration.
 */
export function findSplitDateTime(
  headers: readonly string[],
  rows: readonly ArrayLike<unknown>[],
  start: number,
  fieldColumns: readonly number[],
  watch?: SampleWatch,
): SplitDateTime | null {
  if (fieldColumns.length === 0) return null;
  const columnIs = (rs: readonly ArrayLike<unknown>[], from: number, j: number, shape: TimeCellShape) => sampledColumnIs(rs, from, j, shape, watch);
  const width = Math.max(headers.length, rows[start]?.length ?? 0);
  const inField = (j: number) => fieldColumns.includes(j);
  const titled = (j: number, title: RegExp) => title.test(headers[j] ?? '') && !NOT_A_CLOCK.test(headers[j] ?? '');
  const all = Array.from({ length: width }, (_, j) => j);
  const timeColumn = fieldColumns.find((j) => columnIs(rows, start, j, 'time'));
  if (timeColumn !== undefined) {
    const own = fieldColumns.filter((j) => j !== timeColumn && columnIs(rows, start, j, 'date'));
    const others = all.filter((j) => !inField(j) && titled(j, DATE_TITLE) && columnIs(rows, start, j, 'date'));
    const dayColumn = nearest(own, timeColumn) ?? nearest(others, timeColumn);
    return dayColumn === undefined ? null : { dayColumn, timeColumn, fieldColumns: [...fieldColumns] };
  }
  const dayColumn = fieldColumns.find((j) => columnIs(rows, start, j, 'date'));
  if (dayColumn === undefined) return null;
  const others = all.filter((j) => !inField(j) && titled(j, TIME_TITLE) && columnIs(rows, start, j, 'time'));
  const partner = nearest(others, dayColumn);
  return partner === undefined ? null : { dayColumn, timeColumn: partner, fieldColumns: [...fieldColumns] };
}

/**
 * The rows with each split time joined into the time field's columns (from
 * `start` on; rows are copied, never changed). Rows where the day or the time
 * is missing keep their cells.
 */
export function joinSplitDateTime<Row extends ArrayLike<unknown>>(rows: readonly Row[], start: number, split: SplitDateTime | null): Row[] {
  if (!split) return rows as Row[];
  const out = rows.slice();
  for (let r = start; r < out.length; r++) out[r] = joinSplitRow(out[r], split);
  return out;
}

/** One row with its split time joined into the time field's columns (a copy), or the row itself when the day or the time is missing. */
export function joinSplitRow<Row extends ArrayLike<unknown>>(row: Row, split: SplitDateTime): Row {
  const joined = joinDateAndTime(row[split.dayColumn], row[split.timeColumn]);
  if (joined === null) return row;
  const copy = Array.from(row) as unknown[];
  for (const j of split.fieldColumns) copy[j] = joined;
  return copy as unknown as Row;
}

/** Both steps for each time field of a source: the groups are the columns each time field's header resolves to. */
export function joinSplitTimes<Row extends ArrayLike<unknown>>(
  headers: readonly string[],
  rows: readonly Row[],
  start: number,
  fieldGroups: readonly (readonly number[])[],
): Row[] {
  let out = rows as Row[];
  for (const group of fieldGroups) out = joinSplitDateTime(out, start, findSplitDateTime(headers, out, start, group));
  return out;
}

/** The column positions of each of `fields` in a column plan. */
export function fieldColumnGroups(plan: readonly { index: number; field: string }[], fields: readonly string[]): number[][] {
  return fields.map((f) => plan.filter((p) => p.field === f).map((p) => p.index));
}

/**
 * The split times of a source's time fields, found one field after another
 * as `joinSplitTimes` finds them (each on the rows with the earlier fields'
 * times joined), for an import that joins them row by row as rows arrive.
 * `watch` is set when a sample the rows did not fill decided one of them.
 */
export function findSplitTimes(
  headers: readonly string[],
  rows: readonly ArrayLike<unknown>[],
  start: number,
  fieldGroups: readonly (readonly number[])[],
  watch?: SampleWatch,
): SplitDateTime[] {
  const splits: SplitDateTime[] = [];
  let out = rows;
  fieldGroups.forEach((group, k) => {
    const split = findSplitDateTime(headers, out, start, group, watch);
    if (!split) return;
    splits.push(split);
    // The next field's columns are sampled on the rows with this time joined.
    if (k < fieldGroups.length - 1) out = joinSplitDateTime(out, start, split);
  });
  return splits;
}

/** One row with every split time of `splits` joined, in their order (a copy when any was joined). */
export function joinSplitRows<Row extends ArrayLike<unknown>>(row: Row, splits: readonly SplitDateTime[]): Row {
  let out = row;
  for (const split of splits) out = joinSplitRow(out, split);
  return out;
}

// The call columns of the VoIP grid and the IP profiler's record table, read
// from the VoIP description: which fields, in what order, under what title,
// and how a cell of each kind reads. The profiler words three heads shorter
// and leaves out the IP, which is its profile's own.
import { formatDateTime } from '../base/dateUtils';
import type { TableColumn } from '../base/SortTable';
import { gridFields, fieldTitle } from '../records/sourceDescription';
import { VOIP_DESCRIPTION, type VoipField } from './voipDescription';
import { directionText, minutesOf } from './voipFilters';
import type { VoipRecord } from './voipRecord';
import type { VoipSortKey } from './voipViewsModel';

type Column = TableColumn<VoipRecord, VoipSortKey> & { sortKey: VoipSortKey };

const KIND = new Map(VOIP_DESCRIPTION.fields.map((f) => [f.field, f.kind]));

/** The text a call shows in a field's column (and the exports write). */
export function voipCellText(r: VoipRecord, field: VoipField): string {
  if (field === 'direction') return directionText(r);
  const kind = KIND.get(field);
  if (kind === 'time') return formatDateTime(r[field]);
  if (kind === 'duration') return minutesOf(r).toFixed(2);
  const v = r[field];
  return v === undefined || v === null ? '' : String(v);
}

/** The grid's fields, in its order. */
export const VOIP_GRID_FIELDS: readonly VoipField[] = gridFields(VOIP_DESCRIPTION);

// The profiler's own, shorter heads.
const PROFILER_HEADS: Partial<Record<VoipField, string>> = { sourcePhoneNumber: 'Source', destinationPhoneNumber: 'Destination', durationMinutes: 'Duration' };

/** The grid's columns (with the IP address), or the profiler's shorter heads (the IP is the profile's own). */
export function voipCallColumns(grid: boolean): Column[] {
  return VOIP_GRID_FIELDS.filter((f) => grid || f !== 'ipAddress').map((f) => ({
    sortKey: f,
    label: (grid ? undefined : PROFILER_HEADS[f]) ?? fieldTitle(VOIP_DESCRIPTION, f),
    cell: (r: VoipRecord) => voipCellText(r, f),
  }));
}

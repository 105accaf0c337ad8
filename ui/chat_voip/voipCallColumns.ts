// The call columns of the VoIP grid and the IP profiler's record table: one
// cell text per column, the heads worded as each view words them.
import { formatDateTime } from '../base/dateUtils';
import type { TableColumn } from '../base/SortTable';
import { directionText, minutesOf } from './voipFilters';
import type { VoipRecord } from './voipRecord';
import type { VoipSortKey } from './voipViewsModel';

type Column = TableColumn<VoipRecord, VoipSortKey> & { sortKey: VoipSortKey };

const column = (sortKey: VoipSortKey, label: string, cell: (r: VoipRecord) => string): Column => ({ sortKey, label, cell });

/** The grid's columns (with the IP address), or the profiler's shorter heads (the IP is the profile's own). */
export function voipCallColumns(grid: boolean): Column[] {
  return [
    column('timestamp', 'Timestamp', (r) => formatDateTime(r.timestamp)),
    column('sourcePhoneNumber', grid ? 'Source Number' : 'Source', (r) => r.sourcePhoneNumber),
    column('destinationPhoneNumber', grid ? 'Destination Number' : 'Destination', (r) => r.destinationPhoneNumber),
    column('direction', 'Direction', directionText),
    column('callType', 'Call Type', (r) => r.callType),
    ...(grid ? [column('ipAddress', 'IP Address', (r) => r.ipAddress ?? '')] : []),
    column('durationMinutes', grid ? 'Duration (min)' : 'Duration', (r) => minutesOf(r).toFixed(2)),
  ];
}

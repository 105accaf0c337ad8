// The record table of the user and IP profiles: the profile's records with
// their own search and date filters, sorted, paged and exported.
import { useMemo, useState } from 'react';
import { downloadCSV, exportRows } from '../base/exportUtils';
import { DataTable, LocalFilters, type Column } from './IpdrFrame';
import { endTimeOf, eventTime, extractHostname, recordVolume, seen } from './ipdrFormat';
import type { IpdrRecord } from './ipdrRecord';
import {
  EMPTY_LOCAL_FILTERS, nextSort, PROFILE_PAGE_SIZES, rowMatches, sortRowsBy, withinDays, type LocalFilterState, type TableSort,
} from './ipdrTable';
import './ipdr.css';

export const hostOrUrl = (r: IpdrRecord) => (r.url !== undefined ? extractHostname(r.url) || r.url : undefined);

/** The record table with search and date filters shared by the user and IP profiles. */
export const applyRecordFilters = (records: readonly IpdrRecord[], f: LocalFilterState) =>
  records.filter((r) => rowMatches(r, f.search) && withinDays(f, eventTime(r)));

export function RecordsTable({ title, records, columns, csvName, csvHeaders, csvRow, testId, filters: given, onFilters }: {
  title: string; records: readonly IpdrRecord[]; columns: Column<IpdrRecord>[]; csvName: string; csvHeaders: string[];
  csvRow: (r: IpdrRecord) => unknown[]; testId: string;
  /** Filters kept by the view when its summary follows them too. */
  filters?: LocalFilterState; onFilters?: (f: LocalFilterState) => void;
}) {
  const [own, setOwn] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const filters = given ?? own;
  const setFilters = onFilters ?? setOwn;
  const [showFilters, setShowFilters] = useState(false);
  const [sort, setSort] = useState<TableSort>({ key: 'startTime', dir: 'desc' });
  const shown = useMemo(() => applyRecordFilters(records, filters), [records, filters]);
  const sorted = useMemo(() => sortRowsBy(shown, (r) => (sort.key === 'volume' ? recordVolume(r) : r[sort.key]),
    ['startTime', 'endTime', 'natBeginTime', 'natEndTime'].includes(sort.key) ? 'time' : sort.key === 'volume' ? 'number' : 'text', sort.dir), [shown, sort]);
  const active = [filters.search, filters.dateFrom, filters.dateTo].filter((v) => v !== '').length;
  return (
    <div className="card">
      <div className="ipdr-toolbar">
        <h3>{title} ({sorted.length})</h3>
        <div className="ipdr-actions">
          <input type="text" placeholder="Search records..." value={filters.search} onChange={(e) => setFilters({ ...filters, search: e.target.value })} />
          <button type="button" className="btn btn-small" onClick={() => setShowFilters((s) => !s)}>Filters{active ? ` (${active})` : ''}</button>
          {sorted.length > 0 && <button type="button" className="btn btn-small" onClick={() => downloadCSV(csvName, exportRows(sorted, (r) => csvRow(r)), csvHeaders)}>Export</button>}
        </div>
      </div>
      {showFilters && (
        <div>
          <h3>Filter Records</h3>
          <LocalFilters value={filters} onChange={setFilters} searchPlaceholder="Search records..." />
        </div>
      )}
      <DataTable columns={columns} rows={sorted} sort={sort} onSort={(k) => setSort((s) => nextSort(s, k))} sizes={PROFILE_PAGE_SIZES} defaultSize={20}
        rowKey={(r) => r.id} testId={testId} />
    </div>
  );
}

export const timeColumns: Column<IpdrRecord>[] = [
  { label: 'Start Time', key: 'startTime', cell: (r) => seen(eventTime(r)) },
  { label: 'End Time', key: 'endTime', cell: (r) => seen(endTimeOf(r)) },
];

// "Time-based Filter": LAC records by date range, time-of-day slot and
// place, grouped by number.
import { useMemo, useState } from 'react';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useLACContext } from './LACContext';
import {
  chosenPlace, emptyPlace, fmtTime, guardedExport, LacSection, LacTable, PlaceChooser, sortByValue, toggleSort, useDataDates, useLacGate,
  usePage, useLacSearch, usePlaceLists, type LacColumn, type PlaceValue, type Sort,
} from './lacViewKit';
import { checkTimeFilter, filterAndCluster, TIME_SLOTS, usageSummaryText, type TimeCluster, type TimeSlot } from './timeFilter';

type ClusterKey = 'msisdn' | 'recordCount' | 'firstSeen' | 'lastSeen' | 'associatedLACs' | 'associatedCellIDs' | 'associatedIMEIs' | 'usageTypesSummary';
const clusterValue = (k: ClusterKey) => (c: TimeCluster) => {
  const v = c[k];
  if (v instanceof Date) return v.getTime();
  if (v instanceof Set) return v.size;
  if (typeof v === 'object') return Object.values(v).reduce((a, b) => a + b, 0);
  return v;
};
const joined = (s: Set<string>, sep: string) => [...s].join(sep);
const CLUSTER_COLUMNS: LacColumn<TimeCluster, ClusterKey>[] = [
  { label: 'MSISDN', sortKey: 'msisdn', cell: (c) => c.msisdn },
  { label: 'Record Count', sortKey: 'recordCount', cell: (c) => c.recordCount },
  { label: 'First Seen', sortKey: 'firstSeen', cell: (c) => fmtTime(c.firstSeen) },
  { label: 'Last Seen', sortKey: 'lastSeen', cell: (c) => fmtTime(c.lastSeen) },
  { label: 'LACs', sortKey: 'associatedLACs', cell: (c) => joined(c.associatedLACs, ', ') },
  { label: 'Cell IDs', sortKey: 'associatedCellIDs', cell: (c) => joined(c.associatedCellIDs, ', ') },
  { label: 'IMEIs', sortKey: 'associatedIMEIs', cell: (c) => joined(c.associatedIMEIs, ', ') },
  { label: 'Usage Summary', sortKey: 'usageTypesSummary', cell: (c) => usageSummaryText(c.usageTypesSummary) },
];

export function TimeBasedFilterView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, lacDateRange, isLoading } = useLACContext();
  const dates = useDataDates(lacDateRange);
  const [slot, setSlot] = useState<TimeSlot>('all');
  const [customStart, setCustomStart] = useState('00:00');
  const [customEnd, setCustomEnd] = useState('23:59');
  const [minText, setMinText] = useState('1');
  const [place, setPlace] = useState<PlaceValue>(emptyPlace);
  const [sort, setSort] = useState<Sort<ClusterKey>>({ key: 'recordCount', dir: 'desc' });
  const [used, setUsed] = useState({ from: '', to: '' });
  const { result: clusters, message, running, search } = useLacSearch<TimeCluster[]>({
    log: 'Time-based filtering failed:', failed: 'An error occurred during the search. Please check inputs.',
    none: 'No numbers found matching the specified time-based criteria.',
  });
  const { lacs, cellsOf } = usePlaceLists();
  const sorted = useMemo(() => (clusters ? sortByValue(clusters, clusterValue(sort.key), sort.dir) : []), [clusters, sort]);
  const pg = usePage(15, sorted.length, sorted);

  const apply = () => {
    const { lac, cell } = chosenPlace(place);
    const options = { dateFrom: dates.from, dateTo: dates.to, slot, customStart, customEnd, minCount: Number(minText), lac, cellId: cell };
    return search(checkTimeFilter(options), (slicer) => filterAndCluster(allLACRecords, options, slicer), () => setUsed({ from: dates.from, to: dates.to }));
  };

  if (gate) return gate;
  const onSort = (k: ClusterKey) => setSort((s) => toggleSort(s, k, 'asc'));
  const rows = (sep: string) => sorted.map((c) => [
    c.msisdn, c.recordCount, fmtTime(c.firstSeen), fmtTime(c.lastSeen), joined(c.associatedLACs, sep), joined(c.associatedCellIDs, sep),
    joined(c.associatedIMEIs, sep), usageSummaryText(c.usageTypesSummary),
  ]);
  const empty = 'এক্সপোর্টের জন্য কোন ফলাফল নেই।';

  return (
    <div className="lacv-view" data-testid="lac-time-filter-view">
      <h2>Time-based Filtering & Clustering</h2>
      <p className="muted">নির্দিষ্ট সময় ও স্থানে উপস্থিত MSISDN ফিল্টার ও ক্লাস্টার করুন।</p>
      <div className="card">
        <div className="lacv-fields">
          <label>Start Date:<input type="date" value={dates.from} onChange={(e) => dates.setFrom(e.target.value)} data-testid="tf-from" /></label>
          <label>End Date:<input type="date" value={dates.to} onChange={(e) => dates.setTo(e.target.value)} data-testid="tf-to" /></label>
          <label>Time of Day:
            <select value={slot} onChange={(e) => setSlot(e.target.value as TimeSlot)} data-testid="tf-slot">
              {TIME_SLOTS.map((s) => <option key={s.value} value={s.value}>{s.label}</option>)}
            </select>
          </label>
          {slot === 'custom' && (
            <>
              <label>Custom Start Time:<input type="time" value={customStart} onChange={(e) => setCustomStart(e.target.value)} data-testid="tf-start" /></label>
              <label>Custom End Time:<input type="time" value={customEnd} onChange={(e) => setCustomEnd(e.target.value)} data-testid="tf-end" /></label>
            </>
          )}
          <label>Min Record Count:<input type="number" min={1} value={minText} onChange={(e) => setMinText(e.target.value)} data-testid="tf-min" /></label>
        </div>
        <div style={{ marginTop: '0.75rem' }}>
          <div className="small" style={{ fontWeight: 600, marginBottom: '0.3rem' }}>Optional Location Filters:</div>
          <PlaceChooser value={place} onChange={setPlace} lacs={lacs} cellsOf={cellsOf} lacPrompt="-- Any LAC --" cellPrompt="-- Any Cell ID (selected LAC) --"
            cellHint="Select a LAC to filter by Cell ID." lacPlaceholder="Enter LAC (Optional)" cellPlaceholder="Enter Cell ID (Optional)" testId="tf-place" />
        </div>
        <div className="lacv-actions">
          <button type="button" className="btn btn-primary" disabled={running || isLoading} onClick={() => void apply()}>Apply Time Filters</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, empty, () =>
            downloadCSV(`time_based_filter_results_${used.from}_to_${used.to}.csv`, rows('; '),
              ['MSISDN', 'Record Count (Filtered)', 'First Seen (Filtered)', 'Last Seen (Filtered)', 'Associated LACs', 'Associated Cell IDs', 'Associated IMEIs', 'Usage Types Summary']))}>CSV</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, empty, () =>
            exportPDF(`time_filter_${used.from}_${used.to}.pdf`, rows(', '), ['নম্বর', 'রেকর্ড', 'প্রথম দেখা', 'শেষ দেখা', 'LAC', 'Cell', 'IMEI', 'ব্যবহার'], 'Time-based Filter Report'))}>PDF</button>
        </div>
      </div>
      {message && <p className="lacv-warning" role="status">{message}</p>}
      {running && !clusters && <LoadingSpinner message="Filtering records..." />}
      {/* The hint answers a run that found nothing; before any run there is nothing to adjust. */}
      {!running && clusters?.length === 0 && (
        <p className="muted" data-testid="tf-none">No records matched your filtering criteria. Try adjusting the date, time, location, or minimum record count.</p>
      )}
      {sorted.length > 0 && (
        <LacSection title={`Filtered & Clustered Numbers (${sorted.length})`}>
          <LacTable testId="tf-table" rows={sorted} page={pg} rowKey={(c) => c.msisdn} sort={sort} onSort={onSort} columns={CLUSTER_COLUMNS} />
        </LacSection>
      )}
    </div>
  );
}

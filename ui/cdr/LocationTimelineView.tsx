// "Location Timeline": the located events of one A party, filtered by date
// and time of day.
import { useMemo, useState } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import type { ViewProps } from '../base/viewTypes';
import { useCdrAnalysis } from './useCdrAnalysis';
import type { LocationTimelineEntry } from './cdrAnalytics';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { CdrTable, type CdrColumn } from './CdrTable';
import { StatCards, ViewHeader } from './CdrViewKit';
import { fileSafe } from './exportFileLabel';
import { filterTimeline, TIME_OF_DAY_LABELS, type TimelineFilter, type TimeOfDay } from './locationTimelineFilter';
import { nextSortState, type SortState } from './tableSort';

type Col = 'timestamp' | 'aparty' | 'bparty' | 'usageType' | 'locationId' | 'address';
const orNA = (v: string) => v || 'N/A';
const COLUMNS: Array<CdrColumn<LocationTimelineEntry, Col>> = [
  { key: 'timestamp', label: 'TIMESTAMP', cell: (e) => formatDateTime(e.timestamp) },
  { key: 'aparty', label: 'APARTY', mono: true, cell: (e) => e.aparty },
  { key: 'bparty', label: 'CONTACTED (BPARTY)', mono: true, cell: (e) => orNA(e.bparty) },
  { key: 'usageType', label: 'USAGE TYPE', cell: (e) => orNA(e.usageType) },
  { key: 'locationId', label: 'LOCATION (LAC-CID)', mono: true, cell: (e) => e.locationId },
  { key: 'address', label: 'ADDRESS', cell: (e) => orNA(e.address) },
];
const PAGE_SIZE = 15;
const dayOf = (d: Date) => `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;

function sortEntries(rows: LocationTimelineEntry[], sort: SortState<Col>): LocationTimelineEntry[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  const cmp = (a: LocationTimelineEntry, b: LocationTimelineEntry) =>
    sort.key === 'timestamp' ? a.timestamp.getTime() - b.timestamp.getTime() : String(a[sort.key] ?? '').localeCompare(String(b[sort.key] ?? ''));
  return [...rows].sort((a, b) => sign * cmp(a, b));
}

const NO_ENTRIES: LocationTimelineEntry[] = [];

export function LocationTimelineView(_props: ViewProps) {
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const analysis = useCdrAnalysis('locationTimelineData');
  const locationTimelineData = analysis.value ?? NO_ENTRIES;
  const [filter, setFilter] = useState<TimelineFilter>({ aparty: '', startDate: '', endDate: '', timeOfDay: 'all', customStart: '00:00', customEnd: '23:59' });
  const [sort, setSort] = useState<SortState<Col>>({ key: 'timestamp', dir: 'asc' });
  const [page, setPage] = useState(1);
  const aparties = useMemo(() => [...new Set(locationTimelineData.map((e) => e.aparty))].sort(), [locationTimelineData]);
  const rows = useMemo(() => sortEntries(filterTimeline(locationTimelineData, filter), sort), [locationTimelineData, filter, sort]);
  const set = (patch: Partial<TimelineFilter>) => {
    setFilter((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const onSort = (k: Col) => {
    setSort((s) => nextSortState(s, k));
    setPage(1);
  };
  const exportData = () =>
    downloadCsvOrAlert(
      `location_timeline_${fileSafe(filter.aparty)}.csv`,
      rows.map((e) => [formatDateTime(e.timestamp), e.aparty, orNA(e.bparty), orNA(e.usageType), e.locationId, orNA(e.address)]),
      COLUMNS.map((c) => c.label),
    );
  const first = rows.reduce<Date | null>((m, e) => (!m || e.timestamp < m ? e.timestamp : m), null);

  return (
    <CdrAnalysisFrame view="locationTimeline" loadingText="Building the location timeline..." analysis={analysis}>
      {() => (
        <>
          <ViewHeader
            title="Location Timeline Analysis"
            subtitle="Track location events over time. Coordinates are used if present in the data."
            actions={rows.length > 0 && <button type="button" className="btn btn-small btn-primary" onClick={exportData}>Export Data</button>}
          />
          <section className="card">
            <h3>Filter Options</h3>
            <div className="cdrv-filters">
              <label>
                Filter by AParty
                <select value={filter.aparty} onChange={(e) => set({ aparty: e.target.value })}>
                  <option value="">-- Select AParty --</option>
                  {aparties.map((a) => (
                    <option key={a} value={a}>
                      {a}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                Start Date
                <input type="date" value={filter.startDate} onChange={(e) => set({ startDate: e.target.value })} />
              </label>
              <label>
                End Date
                <input type="date" value={filter.endDate} onChange={(e) => set({ endDate: e.target.value })} />
              </label>
              <label>
                Time of Day
                <select value={filter.timeOfDay} onChange={(e) => set({ timeOfDay: e.target.value as TimeOfDay })}>
                  {TIME_OF_DAY_LABELS.map(([k, l]) => (
                    <option key={k} value={k}>
                      {l}
                    </option>
                  ))}
                </select>
              </label>
              {filter.timeOfDay === 'custom' && (
                <>
                  <label>
                    Custom Start Time:
                    <input type="time" value={filter.customStart} onChange={(e) => set({ customStart: e.target.value })} />
                  </label>
                  <label>
                    Custom End Time:
                    <input type="time" value={filter.customEnd} onChange={(e) => set({ customEnd: e.target.value })} />
                  </label>
                </>
              )}
            </div>
          </section>
          {!filter.aparty ? (
            <AlertPanel type="info" title="Location Timeline" message="Please select an AParty to view their location timeline." />
          ) : (
            <>
              {rows.length > 0 && (
                <StatCards
                  items={[
                    ['Total Events', rows.length],
                    ['Unique Locations', new Set(rows.map((e) => e.locationId)).size],
                    ['Unique Contacts', new Set(rows.filter((e) => e.bparty).map((e) => e.bparty)).size],
                    ['First Event', first ? dayOf(first) : 'N/A'],
                  ]}
                />
              )}
              <section className="card cdrv-table-wrap">
                <h3>Location Timeline Events</h3>
                {rows.length === 0 ? (
                  <p className="cdrv-muted">No location events found for the selected criteria.</p>
                ) : (
                  <CdrTable
                    name="timeline"
                    columns={COLUMNS}
                    rows={rows}
                    rowKey={(e) => e.id}
                    sort={sort}
                    onSort={onSort}
                    pageSize={PAGE_SIZE}
                    page={page}
                    onPage={setPage}
                    pagerText={(current, pages) => `Page ${current} of ${pages} (Total: ${rows.length} records)`}
                    pagerAlways
                  />
                )}
              </section>
            </>
          )}
        </>
      )}
    </CdrAnalysisFrame>
  );
}

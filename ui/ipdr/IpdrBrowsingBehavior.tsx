// "IPDR Browsing Behavior Analysis": website visits and browsing patterns of
// the active IPDR list, with local filters, charts and the browsing history.
import { useMemo, useState } from 'react';
import { downloadCSV, exportRows } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { browsingEvents, uniqueUsers, websiteRows, type BrowsingEvent } from './ipdrAnalyses';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, useFrameState, useSorted, type Column } from './IpdrFrame';
import { formatBytes, grouped, mb, mbText, na, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import {
  anyLocalFilter, BROWSING_PAGE_SIZES, EMPTY_LOCAL_FILTERS, hourlyCounts, rowMatches, topBy, utcDate, withinDays, type LocalFilterState,
} from './ipdrTable';
import './ipdr.css';

export function IpdrBrowsingBehavior(_props: ViewProps) {
  const { filteredIPDRRecords } = useIPDRContext();
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const events = useMemo(() => browsingEvents(filteredIPDRRecords), [filteredIPDRRecords]);
  const shown = useMemo(() => {
    const host = filters.attribute.trim().toLowerCase();
    return events.filter((e) =>
      rowMatches(e, filters.search) &&
      (!host || (e.hostname ? e.hostname.includes(host) : (e.url ?? '').toLowerCase().includes(host))) &&
      withinDays(filters, e.eventTimeMs));
  }, [events, filters]);
  const sites = useMemo(() => websiteRows(shown), [shown]);
  const table = useSorted<BrowsingEvent>(shown, { key: 'startTime', dir: 'desc' },
    (e, k) => (k === 'hostname' ? e.hostname ?? e.url : k === 'totalTrafficBytes' ? e.totalTrafficBytes : e[k]),
    (k) => (k === 'startTime' ? 'time' : k === 'totalTrafficBytes' ? 'number' : 'text'));
  const frame = useFrameState('browsing', 'browsing behavior');
  if (frame) return frame;
  if (events.length === 0) {
    return <Notice text="No browsing activity (related to URLs or HTTP applications) found in the selected IPDR records." hint="Ensure your data contains URL information or relevant application types." />;
  }
  const topVisited = topBy(sites, (s) => s.visits, 15);
  const topVolume = topBy(sites, (s) => s.volume, 10);
  const summary = topBy(sites, (s) => s.visits, 20);
  const volume = shown.reduce((s, e) => s + e.totalTrafficBytes, 0);
  const columns: Column<BrowsingEvent>[] = [
    { label: 'Timestamp', key: 'startTime', cell: (e) => seen(e.eventTimeMs) },
    { label: 'Hostname/URL', key: 'hostname', cell: (e) => na(e.hostname ?? e.url) },
    { label: 'App Type', key: 'applicationType', cell: (e) => na(e.applicationType) },
    { label: 'Data Volume', key: 'totalTrafficBytes', cell: (e) => formatBytes(e.totalTrafficBytes) },
    { label: 'Server IP', key: 'serverIP', cell: (e) => na(e.serverIP) },
    { label: 'MSISDN', key: 'msisdn', cell: (e) => na(e.msisdn) },
    { label: 'Source File', key: 'fileName', cell: (e) => na(e.fileName) },
  ];
  const anyFilter = anyLocalFilter(filters);
  return (
    <div className="ipdr-view" data-testid="ipdr-browsing">
      <Heading title="IPDR Browsing Behavior Analysis" sub="Analyze website visits, browsing patterns, and internet usage behavior from IPDR records." />
      <Tiles items={[
        ['Total Browsing Events', grouped(shown.length)], ['Total Data Volume', formatBytes(volume)],
        ['Unique Websites', grouped(sites.length)], ['Unique Users', grouped(uniqueUsers(shown))],
      ]} />
      <LocalFilters value={filters} onChange={setFilters} searchPlaceholder="Search all fields..."
        attribute={{ label: 'Hostname', placeholder: 'Filter by hostname...', chip: 'Hostname' }} />
      <div className="ipdr-grid2">
        <ChartCard title="Top Visited Websites" empty={topVisited.length === 0} emptyText="No website data to display."
          onExport={() => downloadCSV(`top_visited_websites_${utcDate()}.csv`, topVisited.map((s) => [s.hostname, s.visits, mbText(s.volume), s.users.size]), ['Hostname', 'Visit Count', 'Data Volume (MB)', 'Unique Users'])}>
          <TopBars data={topVisited.slice(0, 10).map((s) => ({ label: s.hostname, value: s.visits }))} name="Visit Count" tooltip={(v) => `${v} visits`} />
        </ChartCard>
        <ChartCard title="Top Websites by Data Volume" empty={topVolume.length === 0} emptyText="No website data to display.">
          <TopBars data={topVolume.map((s) => ({ label: s.hostname, value: mb(s.volume) }))} name="Data Volume (MB)" tooltip={(v) => `${v} MB`} color="#10b981" />
        </ChartCard>
      </div>
      <ChartCard title="Hourly Browsing Activity Pattern" empty={false} emptyText="">
        <HourlyChart counts={hourlyCounts(shown.map((e) => e.eventTimeMs))} name="Browsing Events" />
      </ChartCard>
      <div className="card">
        <h3>Website Summary ({summary.length} websites)</h3>
        <DataTable<(typeof summary)[number]> columns={[
          { label: 'Hostname', cell: (s) => s.hostname }, { label: 'Visits', cell: (s) => grouped(s.visits) },
          { label: 'Data Volume', cell: (s) => formatBytes(s.volume) }, { label: 'Unique Users', cell: (s) => grouped(s.users.size) },
          { label: 'First Seen', cell: (s) => seen(s.firstSeen) }, { label: 'Last Seen', cell: (s) => seen(s.lastSeen) },
        ]} rows={summary} sort={{ key: '', dir: 'asc' }} onSort={() => {}} sizes={[20]} defaultSize={20} rowKey={(s) => s.hostname} />
      </div>
      <ChartCard title={`Detailed Browsing History (${shown.length} records)`} empty={shown.length === 0}
        emptyText={anyFilter ? 'No browsing events found matching the current filters.' : 'No detailed browsing events to display.'} exportText="Export Table"
        onExport={() => downloadCSV(`browsing_history_${utcDate()}.csv`, exportRows(table.sorted, (e) => [
          seen(e.eventTimeMs), na(e.hostname ?? e.url), na(e.applicationType), formatBytes(e.totalTrafficBytes), formatBytes(e.uplinkTrafficByte),
          formatBytes(e.downlinkTrafficByte), na(e.serverIP), na(e.publicIP), na(e.msisdn), na(e.fileName),
        ]), ['Timestamp', 'Hostname/URL', 'Application Type', 'Data Volume', 'Uplink', 'Downlink', 'Server IP', 'Public IP', 'MSISDN', 'Source File'])}>
        <DataTable columns={columns} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30}
          rowKey={(e) => e.id} testId="ipdr-browsing-history" />
      </ChartCard>
    </div>
  );
}

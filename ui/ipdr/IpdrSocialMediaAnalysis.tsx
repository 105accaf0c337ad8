// "Social Media & App Data Analysis": the social-media sessions of the active
// IPDR list, per app, with the detailed sessions.
import { useMemo, useState } from 'react';
import { downloadCSV, exportRows } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { serviceRows, socialRecords, uniqueUsers, type SocialRecord } from './ipdrAnalyses';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, TopPie, useFrameState, useSorted } from './IpdrFrame';
import { formatBytes, grouped, mb, mbText, na, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import {
  anyLocalFilter, BROWSING_PAGE_SIZES, EMPTY_LOCAL_FILTERS, hourlyCounts, rowMatches, topBy, utcDate, withinDays, type LocalFilterState,
} from './ipdrTable';
import './ipdr.css';

export function IpdrSocialMediaAnalysis(_props: ViewProps) {
  const { filteredIPDRRecords } = useIPDRContext();
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const records = useMemo(() => socialRecords(filteredIPDRRecords), [filteredIPDRRecords]);
  const shown = useMemo(() => {
    const a = filters.attribute.trim().toLowerCase();
    return records.filter((r) => rowMatches(r, filters.search) && (!a || r.appName.toLowerCase().includes(a)) && withinDays(filters, r.eventTimeMs));
  }, [records, filters]);
  const services = useMemo(() => serviceRows(shown), [shown]);
  const table = useSorted<SocialRecord>(shown, { key: 'startTime', dir: 'desc' },
    (r, k) => (k === 'totalData' ? r.totalData : r[k]), (k) => (k === 'startTime' ? 'time' : k === 'totalData' ? 'number' : 'text'));
  const frame = useFrameState('social media', 'social media usage');
  if (frame) return frame;
  if (records.length === 0) {
    return <Notice text="No social media related activity found in the current IPDR data." hint="Ensure your data contains social media application types or URLs." />;
  }
  const bySessions = topBy(services, (s) => s.sessions, services.length);
  const byVolume = topBy(services, (s) => s.volume, 10);
  const anyFilter = anyLocalFilter(filters);
  return (
    <div className="ipdr-view" data-testid="ipdr-social">
      <Heading title="Social Media & App Data Analysis" sub="Analyze social media application usage, data consumption, and user behavior patterns from IPDR records." />
      <Tiles items={[
        ['Total Sessions', grouped(shown.length)], ['Total Data Volume', formatBytes(shown.reduce((s, r) => s + r.totalData, 0))],
        ['Unique Apps', grouped(services.length)], ['Unique Users', grouped(uniqueUsers(shown))],
      ]} />
      <LocalFilters value={filters} onChange={setFilters} searchPlaceholder="Search all fields..." attribute={{ label: 'App Name', placeholder: 'Filter by app...', chip: 'App' }} />
      <div className="ipdr-grid2">
        <ChartCard title="App Usage by Sessions" empty={bySessions.length === 0} emptyText="No app usage data to display."
          onExport={() => downloadCSV(`social_media_app_usage_${utcDate()}.csv`, bySessions.map((s) => [s.appName, s.sessions]), ['App Name', 'Session Count'])}>
          <TopBars data={bySessions.slice(0, 10).map((s) => ({ label: s.appName, value: s.sessions }))} name="Sessions" tooltip={(v) => `${v} sessions`} />
        </ChartCard>
        <ChartCard title="App Usage by Data Volume" empty={byVolume.length === 0} emptyText="No data volume data to display."
          onExport={() => downloadCSV(`social_media_data_volume_${utcDate()}.csv`, byVolume.map((s) => [s.appName, mbText(s.volume)]), ['App Name', 'Data Volume (MB)'])}>
          <TopPie data={byVolume.slice(0, 8).map((s) => ({ label: s.appName, value: mb(s.volume) }))} labelChars={12} tooltip={(v) => `${v} MB`} />
        </ChartCard>
      </div>
      <ChartCard title="Hourly Social Media Activity Pattern" empty={false} emptyText="">
        <HourlyChart counts={hourlyCounts(shown.map((r) => r.eventTimeMs))} name="Sessions" />
      </ChartCard>
      <div className="card">
        <h3>App Summary ({Math.min(15, bySessions.length)} apps)</h3>
        <DataTable<(typeof bySessions)[number]> columns={[
          { label: 'App Name', cell: (s) => s.appName }, { label: 'Sessions', cell: (s) => grouped(s.sessions) },
          { label: 'Data Volume', cell: (s) => formatBytes(s.volume) }, { label: 'Unique Users', cell: (s) => grouped(s.users.size) },
        ]} rows={bySessions.slice(0, 15)} sort={{ key: '', dir: 'asc' }} onSort={() => {}} sizes={[15]} defaultSize={15} rowKey={(s) => s.appName} />
      </div>
      <ChartCard title={`Detailed Social Media Sessions (${shown.length} records)`} empty={shown.length === 0}
        emptyText={anyFilter ? 'No social media sessions found matching the current filters.' : 'No detailed social media sessions to display.'} exportText="Export Table"
        onExport={() => downloadCSV(`social_media_analysis_${utcDate()}.csv`, exportRows(table.sorted, (r) => [
          seen(r.eventTimeMs), na(r.msisdn ?? r.imsi), r.appName, formatBytes(r.totalData), formatBytes(r.uplinkTrafficByte), formatBytes(r.downlinkTrafficByte),
          na(r.serverIP), na(r.url), na(r.fileName),
        ]), ['Timestamp', 'User ID (MSISDN/IMSI)', 'App Name', 'Data Volume', 'Uplink', 'Downlink', 'Server IP', 'URL', 'Source File'])}>
        <DataTable<SocialRecord> columns={[
          { label: 'Timestamp', key: 'startTime', cell: (r) => seen(r.eventTimeMs) },
          { label: 'App Name', key: 'appName', cell: (r) => r.appName },
          { label: 'User ID', key: 'msisdn', cell: (r) => na(r.msisdn ?? r.imsi) },
          { label: 'Data Volume', key: 'totalData', cell: (r) => formatBytes(r.totalData) },
          { label: 'Server IP', key: 'serverIP', cell: (r) => na(r.serverIP) },
          { label: 'URL', key: 'url', cell: (r) => na(r.url) },
          { label: 'Source File', key: 'fileName', cell: (r) => na(r.fileName) },
        ]} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30} rowKey={(r) => r.id} testId="ipdr-social-table" />
      </ChartCard>
    </div>
  );
}

// "IPDR Application Usage Analysis": data and sessions per application type
// of the active IPDR list, with uplink/downlink per top app.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { appRows, listKeys, type AppRow } from './ipdrAnalyses';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, TopPie, useFrameState, useSorted } from './IpdrFrame';
import { formatBytes, grouped, mb, mbText, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import {
  anyLocalFilter, BROWSING_PAGE_SIZES, EMPTY_LOCAL_FILTERS, hourlyCounts, summaryMatches, topBy, utcDate, type LocalFilterState,
} from './ipdrTable';
import './ipdr.css';

export function IpdrApplicationUsage(_props: ViewProps) {
  const { filteredIPDRRecords } = useIPDRContext();
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const rows = useMemo(() => appRows(filteredIPDRRecords), [filteredIPDRRecords]);
  const shown = useMemo(() => rows.filter((r) => summaryMatches(r.applicationType.toLowerCase(), r.firstSeen, r.lastSeen, filters)), [rows, filters]);
  const table = useSorted<AppRow>(shown, { key: 'volume', dir: 'desc' },
    (r, k) => (k === 'users' ? r.users.size : k === 'servers' ? r.servers.size : r[k as keyof AppRow]),
    (k) => (k === 'applicationType' ? 'text' : 'number'));
  const hourly = useMemo(() => hourlyCounts(listKeys(filteredIPDRRecords).times), [filteredIPDRRecords]);
  const frame = useFrameState('app usage', 'application usage');
  if (frame) return frame;
  if (rows.length === 0) {
    return <Notice text="No application usage data (related to 'applicationType') found in the selected IPDR records." hint="Ensure your data contains application type information." />;
  }
  const byVolume = topBy(shown, (r) => r.volume, 10);
  const byRecords = topBy(shown, (r) => r.records, 10);
  const users = new Set<string>();
  for (const r of shown) for (const u of r.users) users.add(u);
  const anyFilter = anyLocalFilter(filters);
  return (
    <div className="ipdr-view" data-testid="ipdr-apps">
      <Heading title="IPDR Application Usage Analysis" sub="Analyze application types, data consumption patterns, and usage statistics from IPDR records." />
      <LocalFilters value={filters} onChange={setFilters} searchPlaceholder="Search app types..."
        attribute={{ label: 'Application Type', placeholder: 'Filter by app type...', chip: 'App Type' }} />
      <Tiles items={[
        ['Total Application Types', grouped(shown.length)], ['Total Data Volume', formatBytes(shown.reduce((s, r) => s + r.volume, 0))],
        ['Total Records', grouped(shown.reduce((s, r) => s + r.records, 0))], ['Unique Users', grouped(users.size)],
      ]} />
      <div className="ipdr-grid2">
        <ChartCard title="Top Apps by Data Volume" empty={byVolume.length === 0} emptyText="No data for top used applications chart."
          onExport={() => downloadCSV(`top_used_applications_${utcDate()}.csv`, byVolume.map((r) => [r.applicationType, mbText(r.volume)]), ['Application Type', 'Total Data (MB)'])}>
          <TopPie data={byVolume.map((r) => ({ label: r.applicationType, value: mb(r.volume) }))} labelChars={15} tooltip={(v) => `${v} MB`} />
        </ChartCard>
        <ChartCard title="Top Apps by Record Count" empty={byRecords.length === 0} emptyText="No data for top apps by records chart."
          onExport={() => downloadCSV(`top_apps_by_records_${utcDate()}.csv`, byRecords.map((r) => [r.applicationType, r.records]), ['Application Type', 'Record Count'])}>
          <TopBars data={byRecords.map((r) => ({ label: r.applicationType, value: r.records }))} name="Record Count" tooltip={(v) => `${v} records`} />
        </ChartCard>
      </div>
      <ChartCard title="Data Usage per Top App (Uplink/Downlink)" empty={byVolume.length === 0} emptyText="No data for app data usage breakdown."
        onExport={() => downloadCSV(`data_usage_per_app_${utcDate()}.csv`, byVolume.map((r) => [r.applicationType, mbText(r.uplink), mbText(r.downlink)]), ['Application Type', 'Uplink (MB)', 'Downlink (MB)'])}>
        <UpDownChart rows={byVolume} />
      </ChartCard>
      <ChartCard title="Hourly Application Activity Pattern" empty={false} emptyText="">
        <HourlyChart counts={hourly} name="App Events" />
      </ChartCard>
      <ChartCard title={`Application Activity Summary (${shown.length} types)`} empty={shown.length === 0}
        emptyText={anyFilter ? 'No application data found matching the current filters.' : 'No application summary data to display.'} exportText="Export Table"
        onExport={() => downloadCSV(`app_activity_summary_${utcDate()}.csv`, table.sorted.map((r) => [
          r.applicationType, formatBytes(r.volume), formatBytes(r.uplink), formatBytes(r.downlink), r.records, r.users.size, r.servers.size, seen(r.firstSeen), seen(r.lastSeen),
        ]), ['Application Type', 'Total Data Volume', 'Total Uplink', 'Total Downlink', '# Records/Sessions', 'Unique Users', 'Unique Server IPs', 'First Seen', 'Last Seen'])}>
        <DataTable<AppRow> columns={[
          { label: 'App Type', key: 'applicationType', cell: (r) => r.applicationType },
          { label: 'Total Data', key: 'volume', cell: (r) => formatBytes(r.volume) },
          { label: 'Uplink', key: 'uplink', cell: (r) => formatBytes(r.uplink) },
          { label: 'Downlink', key: 'downlink', cell: (r) => formatBytes(r.downlink) },
          { label: '# Records', key: 'records', cell: (r) => grouped(r.records) },
          { label: 'Unique Users', key: 'users', cell: (r) => grouped(r.users.size) },
          { label: '# Server IPs', key: 'servers', cell: (r) => grouped(r.servers.size) },
          { label: 'First Seen', key: 'firstSeen', cell: (r) => seen(r.firstSeen) },
          { label: 'Last Seen', key: 'lastSeen', cell: (r) => seen(r.lastSeen) },
        ]} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30} rowKey={(r) => r.applicationType} testId="ipdr-app-table" />
      </ChartCard>
    </div>
  );
}

function UpDownChart({ rows }: { rows: AppRow[] }) {
  const data = rows.map((r) => ({ label: r.applicationType, Uplink: mb(r.uplink), Downlink: mb(r.downlink) }));
  return <StackedUpDown data={data} />;
}

function StackedUpDown({ data }: { data: Array<{ label: string; Uplink: number; Downlink: number }> }) {
  return (
    <ResponsiveContainer width="100%" height={280}>
      <BarChart data={data} margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" fontSize={11} />
        <YAxis label={{ value: 'Data (MB)', angle: -90, position: 'insideLeft' }} />
        <Tooltip />
        <Legend />
        <Bar dataKey="Uplink" stackId="a" fill="#3b82f6" isAnimationActive={false} />
        <Bar dataKey="Downlink" stackId="a" fill="#10b981" isAnimationActive={false} />
      </BarChart>
    </ResponsiveContainer>
  );
}

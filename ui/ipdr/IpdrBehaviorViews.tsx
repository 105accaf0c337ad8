// Browsing behaviour, domain analysis, application usage and social-media
// views over the active IPDR list, in the shared view frame.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV, exportRows, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import {
  appRows, browsingEvents, domainDetail, domainRows, listKeys, serviceRows, socialRecords, uniqueUsers, websiteRows,
  type AppRow, type BrowsingEvent, type DetailEntry, type DomainRow, type SocialRecord,
} from './ipdrAnalyses';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, TopPie, type Column } from './IpdrFrame';
import { formatBytes, mbText, toMB } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import {
  BROWSING_PAGE_SIZES, EMPTY_LOCAL_FILTERS, hourlyCounts, nextSort, rowMatches, sortRowsBy, topBy, utcDate, withinDays,
  type LocalFilterState, type TableSort,
} from './ipdrTable';
import './ipdr.css';

const seen = (t: number | undefined) => (t === undefined || Number.isNaN(t) ? 'N/A' : formatEpochDateTime(t));
const na = (v: unknown) => (v === undefined || v === null || String(v).trim() === '' ? 'N/A' : String(v));
const mb = (bytes: number) => Number(toMB(bytes).toFixed(2));
const grouped = (n: number) => n.toLocaleString();

/** The empty states every view shares; null when the view has data to show. */
function useFrameState(what: string, uploadWhat: string) {
  const { uploadedIPDRFiles, filteredIPDRRecords, isLoading, error } = useIPDRContext();
  if (isLoading && filteredIPDRRecords.length === 0) return <LoadingSpinner message={`Loading ${what} data...`} />;
  if (error) return <Notice text={error} error />;
  if (uploadedIPDRFiles.length === 0) return <Notice text={`Please upload IPDR files to analyze ${uploadWhat}.`} />;
  return null;
}

function useSorted<T>(rows: readonly T[], initial: TableSort, valueOf: (row: T, key: string) => unknown, kindOf: (key: string) => 'time' | 'number' | 'text' | 'none') {
  const [sort, setSort] = useState<TableSort>(initial);
  // The accessors are plain functions of the view; the rows and the sort decide.
  const sorted = useMemo(() => sortRowsBy(rows, (r) => valueOf(r, sort.key), kindOf(sort.key), sort.dir), [rows, sort]);
  return { sort, sorted, onSort: (key: string) => setSort((s) => nextSort(s, key)) };
}

// ---------- browsing ----------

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
  const anyFilter = filters !== EMPTY_LOCAL_FILTERS && Object.values(filters).some((v) => v !== '');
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
      <div className="card">
        <div className="ipdr-toolbar">
          <h3>Detailed Browsing History ({shown.length} records)</h3>
          {shown.length > 0 && (
            <button type="button" className="btn btn-small" onClick={() => downloadCSV(`browsing_history_${utcDate()}.csv`, exportRows(table.sorted, (e) => [
              seen(e.eventTimeMs), na(e.hostname ?? e.url), na(e.applicationType), formatBytes(e.totalTrafficBytes), formatBytes(e.uplinkTrafficByte),
              formatBytes(e.downlinkTrafficByte), na(e.serverIP), na(e.publicIP), na(e.msisdn), na(e.fileName),
            ]), ['Timestamp', 'Hostname/URL', 'Application Type', 'Data Volume', 'Uplink', 'Downlink', 'Server IP', 'Public IP', 'MSISDN', 'Source File'])}>
              Export Table
            </button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="ipdr-hint">{anyFilter ? 'No browsing events found matching the current filters.' : 'No detailed browsing events to display.'}</p>
        ) : (
          <DataTable columns={columns} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30}
            rowKey={(e) => e.id} testId="ipdr-browsing-history" />
        )}
      </div>
    </div>
  );
}

// ---------- domains ----------

function DomainDialog({ domain, onClose }: { domain: string; onClose: () => void }) {
  const { filteredIPDRRecords } = useIPDRContext();
  const detail = useMemo(() => domainDetail(filteredIPDRRecords, domain), [filteredIPDRRecords, domain]);
  const safe = fileSafeName(domain);
  const part = (title: string, idLabel: string, csvLabel: string, entries: DetailEntry[], kind: string, empty: string) => (
    <div className="card">
      <div className="ipdr-toolbar">
        <h3>{title} ({entries.length})</h3>
        {entries.length > 0 && (
          <button type="button" className="btn btn-small" onClick={() => downloadCSV(`domain_${safe}_associated_${kind}.csv`,
            entries.map((e) => [e.id, seen(e.firstSeen), seen(e.lastSeen), e.records, formatBytes(e.volume)]),
            [csvLabel, 'First Seen with Domain', 'Last Seen with Domain', 'Sessions with Domain', 'Data Volume with Domain'])}>
            Export {kind === 'users' ? 'Users' : 'Devices'}
          </button>
        )}
      </div>
      {entries.length === 0 ? <p className="ipdr-hint">{empty}</p> : (
        <DataTable<DetailEntry> columns={[
          { label: idLabel, cell: (e) => e.id }, { label: 'First Seen', cell: (e) => seen(e.firstSeen) }, { label: 'Last Seen', cell: (e) => seen(e.lastSeen) },
          { label: 'Sessions', cell: (e) => grouped(e.records) }, { label: 'Volume', cell: (e) => formatBytes(e.volume) },
        ]} rows={entries} sort={{ key: '', dir: 'asc' }} onSort={() => {}} sizes={[10]} defaultSize={10} rowKey={(e) => e.id} />
      )}
    </div>
  );
  return (
    <div className="ipdr-modal-backdrop" onClick={onClose}>
      <div className="ipdr-modal" role="dialog" aria-modal="true" aria-label={`Details for: ${domain}`} onClick={(e) => e.stopPropagation()}>
        <div className="ipdr-toolbar">
          <h3>Details for: {domain}</h3>
          <button type="button" className="btn btn-small" onClick={onClose}>Close</button>
        </div>
        {part('Associated Users', 'User ID', 'User ID (MSISDN/IMSI)', detail.users, 'users', 'No users found for this domain.')}
        {part('Associated Devices', 'Device IMEI', 'Device IMEI', detail.devices, 'devices', 'No devices found for this domain.')}
      </div>
    </div>
  );
}

export function IpdrDomainAnalysis(_props: ViewProps) {
  const { filteredIPDRRecords } = useIPDRContext();
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const [open, setOpen] = useState<string | null>(null);
  const rows = useMemo(() => domainRows(filteredIPDRRecords), [filteredIPDRRecords]);
  const shown = useMemo(() => {
    const s = filters.search.trim().toLowerCase();
    const d = filters.attribute.trim().toLowerCase();
    return rows.filter((r) => (!s || r.domain.includes(s)) && (!d || r.domain.includes(d)) &&
      withinDays({ ...filters, dateTo: '' }, r.firstSeen ?? NaN) && withinDays({ ...filters, dateFrom: '' }, r.lastSeen ?? NaN));
  }, [rows, filters]);
  const table = useSorted<DomainRow>(shown, { key: 'visits', dir: 'desc' },
    (r, k) => (k === 'users' ? r.users.size : k === 'devices' ? r.devices.size : r[k as keyof DomainRow]),
    (k) => (k === 'domain' ? 'text' : k === 'firstSeen' || k === 'lastSeen' ? 'number' : 'number'));
  const hourly = useMemo(() => {
    const k = listKeys(filteredIPDRRecords);
    return hourlyCounts(k.hosts.flatMap((h, i) => (h ? [k.times[i]] : [])));
  }, [filteredIPDRRecords]);
  const frame = useFrameState('domain', 'domain activity');
  if (frame) return frame;
  if (rows.length === 0) return <Notice text="No domain activity (based on URLs) found in the selected IPDR records." hint="Ensure your data contains URL information." />;
  const byVisits = topBy(shown, (r) => r.visits, 10);
  const byVolume = topBy(shown, (r) => r.volume, 10);
  const users = new Set<string>();
  for (const r of shown) for (const u of r.users) users.add(u);
  const anyFilter = Object.values(filters).some((v) => v !== '');
  return (
    <div className="ipdr-view" data-testid="ipdr-domains">
      <Heading title="IPDR Domain Analysis" sub="Analyze domain visits, data volume, and user/device interactions from IPDR URL data." />
      <LocalFilters value={filters} onChange={setFilters} searchPlaceholder="Search domains..."
        attribute={{ label: 'Domain', placeholder: 'Filter by domain...', chip: 'Domain' }} />
      <Tiles items={[
        ['Total Domains', grouped(shown.length)], ['Total Visits', grouped(shown.reduce((s, r) => s + r.visits, 0))],
        ['Total Data Volume', formatBytes(shown.reduce((s, r) => s + r.volume, 0))], ['Unique Users', grouped(users.size)],
      ]} />
      <div className="ipdr-grid2">
        <ChartCard title="Top Domains by Visits" empty={byVisits.length === 0} emptyText="No data for top domains by visits chart."
          onExport={() => downloadCSV(`top_domains_by_visits_${utcDate()}.csv`, byVisits.map((r) => [r.domain, r.visits]), ['Domain', 'Visit Count'])}>
          <TopBars data={byVisits.map((r) => ({ label: r.domain, value: r.visits }))} name="Visit Count" tooltip={(v) => `${v} visits`} />
        </ChartCard>
        <ChartCard title="Top Domains by Data Volume" empty={byVolume.length === 0} emptyText="No data for top domains by volume chart."
          onExport={() => downloadCSV(`top_domains_by_volume_${utcDate()}.csv`, byVolume.map((r) => [r.domain, mbText(r.volume)]), ['Domain', 'Data Volume (MB)'])}>
          <TopPie data={byVolume.map((r) => ({ label: r.domain, value: mb(r.volume) }))} labelChars={15} tooltip={(v) => `${v} MB`} />
        </ChartCard>
      </div>
      <ChartCard title="Hourly Domain Activity Pattern" empty={false} emptyText="">
        <HourlyChart counts={hourly} name="Domain Events" />
      </ChartCard>
      <div className="card">
        <div className="ipdr-toolbar">
          <h3>Domain Activity Details ({shown.length} domains)</h3>
          {shown.length > 0 && (
            <button type="button" className="btn btn-small" onClick={() => downloadCSV(`domain_activity_summary_${utcDate()}.csv`, table.sorted.map((r) => [
              r.domain, r.visits, formatBytes(r.volume), r.users.size, r.devices.size, seen(r.firstSeen), seen(r.lastSeen),
            ]), ['Domain', 'Total Visits', 'Total Data Volume', 'Unique Users', 'Unique Devices', 'First Seen', 'Last Seen'])}>
              Export Table
            </button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="ipdr-hint">{anyFilter ? 'No domain data found matching the current filters.' : 'No detailed domain activity to display.'}</p>
        ) : (
          <DataTable<DomainRow> columns={[
            { label: 'Domain (Hostname)', key: 'domain', title: (r) => `Click to see users/devices for ${r.domain}`,
              cell: (r) => <button type="button" className="ipdr-link" onClick={() => setOpen(r.domain)}>{r.domain}</button> },
            { label: 'Total Visits', key: 'visits', cell: (r) => grouped(r.visits) },
            { label: 'Data Volume', key: 'volume', cell: (r) => formatBytes(r.volume) },
            { label: '# Unique Users', key: 'users', cell: (r) => grouped(r.users.size) },
            { label: '# Unique Devices', key: 'devices', cell: (r) => grouped(r.devices.size) },
            { label: 'First Seen', key: 'firstSeen', cell: (r) => seen(r.firstSeen) },
            { label: 'Last Seen', key: 'lastSeen', cell: (r) => seen(r.lastSeen) },
          ]} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30} rowKey={(r) => r.domain} testId="ipdr-domain-table" />
        )}
      </div>
      {open && <DomainDialog domain={open} onClose={() => setOpen(null)} />}
    </div>
  );
}

// ---------- applications ----------

export function IpdrApplicationUsage(_props: ViewProps) {
  const { filteredIPDRRecords } = useIPDRContext();
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const rows = useMemo(() => appRows(filteredIPDRRecords), [filteredIPDRRecords]);
  const shown = useMemo(() => {
    const s = filters.search.trim().toLowerCase();
    const a = filters.attribute.trim().toLowerCase();
    const app = (r: AppRow) => r.applicationType.toLowerCase();
    return rows.filter((r) => (!s || app(r).includes(s)) && (!a || app(r).includes(a)) &&
      withinDays({ ...filters, dateTo: '' }, r.firstSeen ?? NaN) && withinDays({ ...filters, dateFrom: '' }, r.lastSeen ?? NaN));
  }, [rows, filters]);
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
  const anyFilter = Object.values(filters).some((v) => v !== '');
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
      <div className="card">
        <div className="ipdr-toolbar">
          <h3>Application Activity Summary ({shown.length} types)</h3>
          {shown.length > 0 && (
            <button type="button" className="btn btn-small" onClick={() => downloadCSV(`app_activity_summary_${utcDate()}.csv`, table.sorted.map((r) => [
              r.applicationType, formatBytes(r.volume), formatBytes(r.uplink), formatBytes(r.downlink), r.records, r.users.size, r.servers.size, seen(r.firstSeen), seen(r.lastSeen),
            ]), ['Application Type', 'Total Data Volume', 'Total Uplink', 'Total Downlink', '# Records/Sessions', 'Unique Users', 'Unique Server IPs', 'First Seen', 'Last Seen'])}>
              Export Table
            </button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="ipdr-hint">{anyFilter ? 'No application data found matching the current filters.' : 'No application summary data to display.'}</p>
        ) : (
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
        )}
      </div>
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

// ---------- social media ----------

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
  const anyFilter = Object.values(filters).some((v) => v !== '');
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
      <div className="card">
        <div className="ipdr-toolbar">
          <h3>Detailed Social Media Sessions ({shown.length} records)</h3>
          {shown.length > 0 && (
            <button type="button" className="btn btn-small" onClick={() => downloadCSV(`social_media_analysis_${utcDate()}.csv`, exportRows(table.sorted, (r) => [
              seen(r.eventTimeMs), na(r.msisdn ?? r.imsi), r.appName, formatBytes(r.totalData), formatBytes(r.uplinkTrafficByte), formatBytes(r.downlinkTrafficByte),
              na(r.serverIP), na(r.url), na(r.fileName),
            ]), ['Timestamp', 'User ID (MSISDN/IMSI)', 'App Name', 'Data Volume', 'Uplink', 'Downlink', 'Server IP', 'URL', 'Source File'])}>
              Export Table
            </button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="ipdr-hint">{anyFilter ? 'No social media sessions found matching the current filters.' : 'No detailed social media sessions to display.'}</p>
        ) : (
          <DataTable<SocialRecord> columns={[
            { label: 'Timestamp', key: 'startTime', cell: (r) => seen(r.eventTimeMs) },
            { label: 'App Name', key: 'appName', cell: (r) => r.appName },
            { label: 'User ID', key: 'msisdn', cell: (r) => na(r.msisdn ?? r.imsi) },
            { label: 'Data Volume', key: 'totalData', cell: (r) => formatBytes(r.totalData) },
            { label: 'Server IP', key: 'serverIP', cell: (r) => na(r.serverIP) },
            { label: 'URL', key: 'url', cell: (r) => na(r.url) },
            { label: 'Source File', key: 'fileName', cell: (r) => na(r.fileName) },
          ]} rows={table.sorted} sort={table.sort} onSort={table.onSort} sizes={BROWSING_PAGE_SIZES} defaultSize={30} rowKey={(r) => r.id} testId="ipdr-social-table" />
        )}
      </div>
    </div>
  );
}

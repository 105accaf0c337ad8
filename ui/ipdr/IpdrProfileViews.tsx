// User activity, IP profiler and device linkage: one subscriber, one IP
// address or one device of the loaded IPDR at a time.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV, exportRows, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, type Column } from './IpdrFrame';
import { endTimeOf, eventTime, extractHostname, formatBytes, recordVolume } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import { deviceProfile, ipProfile, ipRecords, userProfile, type Associated, type IpRole } from './ipdrProfiles';
import type { IpdrRecord } from './ipdrRecord';
import {
  EMPTY_LOCAL_FILTERS, nextSort, nextSortDescFirst, PROFILE_PAGE_SIZES, rowMatches, sortRowsBy, utcDate, withinDays,
  type LocalFilterState, type TableSort,
} from './ipdrTable';
import { SearchablePicker } from './SearchablePicker';
import './ipdr.css';

const seen = (t: number | undefined) => (t === undefined || Number.isNaN(t) ? 'N/A' : formatEpochDateTime(t));
const na = (v: unknown) => (v === undefined || v === null || String(v).trim() === '' ? 'N/A' : String(v));
const grouped = (n: number) => n.toLocaleString();
const hostOrUrl = (r: IpdrRecord) => (r.url !== undefined ? extractHostname(r.url) || r.url : undefined);

/** The record table with search and date filters shared by the user and IP profiles. */
const applyRecordFilters = (records: readonly IpdrRecord[], f: LocalFilterState) =>
  records.filter((r) => rowMatches(r, f.search) && withinDays(f, eventTime(r)));

function RecordsTable({ title, records, columns, csvName, csvHeaders, csvRow, testId, filters: given, onFilters }: {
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

const timeColumns: Column<IpdrRecord>[] = [
  { label: 'Start Time', key: 'startTime', cell: (r) => seen(eventTime(r)) },
  { label: 'End Time', key: 'endTime', cell: (r) => seen(endTimeOf(r)) },
];

// ---------- user activity ----------

export function IpdrUserActivity(_props: ViewProps) {
  const { filteredIPDRRecords, uploadedIPDRFiles, isLoading, error, getUniqueIPDRValues } = useIPDRContext();
  const [kind, setKind] = useState<'msisdn' | 'imsi'>('msisdn');
  const [value, setValue] = useState('');
  const label = kind === 'msisdn' ? 'MSISDN' : 'IMSI';
  const values = useMemo(() => getUniqueIPDRValues(kind).filter((v) => v.trim() !== ''), [getUniqueIPDRValues, kind]);
  const [filters, setFilters] = useState<LocalFilterState>(EMPTY_LOCAL_FILTERS);
  const records = useMemo(() => (value ? filteredIPDRRecords.filter((r) => r[kind] === value) : []), [filteredIPDRRecords, kind, value]);
  // The profile follows the view's own filters too.
  const filtered = useMemo(() => applyRecordFilters(records, filters), [records, filters]);
  const profile = useMemo(() => userProfile(filtered), [filtered]);
  const anyFilter = filters.search !== '' || filters.dateFrom !== '' || filters.dateTo !== '';
  if (isLoading && filteredIPDRRecords.length === 0) return <LoadingSpinner message="Loading user activity data..." />;
  if (error) return <Notice text={error} error />;
  if (uploadedIPDRFiles.length === 0 || filteredIPDRRecords.length === 0) return <Notice text="No IPDR data loaded or matched by current global filters." />;
  return (
    <div className="ipdr-view" data-testid="ipdr-user-activity">
      <Heading title="IPDR User Activity Explorer" sub="Select a user by MSISDN or IMSI to view their detailed IPDR activity and browsing patterns." />
      <div className="card ipdr-actions">
        <label>Identifier Type:{' '}
          <select value={kind} onChange={(e) => { setKind(e.target.value as 'msisdn' | 'imsi'); setValue(''); setFilters(EMPTY_LOCAL_FILTERS); }}>
            <option value="msisdn">MSISDN</option>
            <option value="imsi">IMSI</option>
          </select>
        </label>
        <SearchablePicker label={`Select ${label}:`} placeholder={`-- Select ${label} (${values.length} available) --`} values={values} value={value} onChange={setValue} testId="ipdr-user-picker" />
      </div>
      {!value ? (
        <p className="card ipdr-hint">Please select an {label} from the dropdown to view activity details.</p>
      ) : filtered.length === 0 ? (
        anyFilter ? (
          <div className="card ipdr-notice">
            <p>No IPDR records found for {label} "{value}" matching the current filters.</p>
            <button type="button" className="btn btn-small" onClick={() => setFilters(EMPTY_LOCAL_FILTERS)}>Clear Filters</button>
          </div>
        ) : <p className="card ipdr-hint">No IPDR records found for {label} "{value}" with current global filters.</p>
      ) : (
        <>
          <Tiles items={[
            ['Total Sessions', grouped(profile.records)], ['Total Data Volume', formatBytes(profile.uplink + profile.downlink)],
            ['Unique Apps', grouped(profile.apps.length)], ['Avg Session Duration', profile.averageSeconds ? `${Math.round(profile.averageSeconds)}s` : 'N/A'],
          ]} />
          <div className="card">
            <h3>Activity Summary for {label}: {value}</h3>
            <div className="ipdr-kv">
              <div><span>Total Uplink</span>{formatBytes(profile.uplink)}</div>
              <div><span>Total Downlink</span>{formatBytes(profile.downlink)}</div>
              <div><span>First Seen</span>{seen(profile.firstSeen)}</div>
              <div><span>Last Seen</span>{seen(profile.lastSeen)}</div>
              <div><span>Public IPs</span>{profile.publicIPs}</div>
              <div><span>IMEIs</span>{profile.imeis}</div>
            </div>
          </div>
          <div className="ipdr-grid2">
            <ChartCard title="Top Applications" empty={profile.apps.length === 0} emptyText="No app data available.">
              <ol className="ipdr-list">{profile.apps.slice(0, 5).map((a) => <li key={a.name}>{a.name}: {formatBytes(a.volume)} ({a.count})</li>)}</ol>
            </ChartCard>
            <ChartCard title="Top URLs/Domains" empty={profile.hosts.length === 0} emptyText="No URL data available.">
              <ol className="ipdr-list">{profile.hosts.slice(0, 5).map((a) => <li key={a.name}>{a.name}: {formatBytes(a.volume)} ({a.count})</li>)}</ol>
            </ChartCard>
          </div>
          <ChartCard title="Hourly Activity Pattern" empty={false} emptyText="">
            <HourlyChart counts={profile.hourly} name="Sessions" />
          </ChartCard>
          <RecordsTable title="Activity Records" records={records} filters={filters} onFilters={setFilters} testId="ipdr-user-records"
            columns={[
              ...timeColumns,
              { label: 'App Type', key: 'applicationType', cell: (r) => na(r.applicationType) },
              { label: 'URL/Hostname', key: 'url', cell: (r) => na(hostOrUrl(r)) },
              { label: 'Data Volume', key: 'volume', cell: (r) => formatBytes(recordVolume(r)) },
              { label: 'Server IP', key: 'serverIP', cell: (r) => na(r.serverIP) },
              { label: 'Public IP', key: 'publicIP', cell: (r) => na(r.publicIP) },
              { label: 'IMEI', key: 'imeisv', cell: (r) => na(r.imeisv) },
              { label: 'Source File', key: 'fileName', cell: (r) => na(r.fileName) },
            ]}
            csvName={`user_activity_${kind}_${fileSafeName(value)}_${utcDate()}.csv`}
            csvHeaders={['Start Time', 'End Time', 'Application Type', 'URL', 'Uplink', 'Downlink', 'Total Data', 'Server IP', 'Public IP', 'IMEI', 'Source File']}
            csvRow={(r) => [seen(eventTime(r)), seen(endTimeOf(r)), na(r.applicationType), na(r.url), formatBytes(r.uplinkTrafficByte), formatBytes(r.downlinkTrafficByte),
              formatBytes(recordVolume(r)), na(r.serverIP), na(r.publicIP), na(r.imeisv), na(r.fileName)]} />
        </>
      )}
    </div>
  );
}

// ---------- IP profiler ----------

const assocRows = (list: Associated[]) => list.map((a) => [a.id, formatBytes(a.volume), a.records, seen(a.firstSeen), seen(a.lastSeen)]);

export function IpdrIpProfiler(_props: ViewProps) {
  const { allIPDRRecords, uploadedIPDRFiles, isLoading, error } = useIPDRContext();
  const [ip, setIp] = useState('');
  const [role, setRole] = useState<IpRole>('both');
  const ips = useMemo(() => {
    const s = new Set<string>();
    for (const r of allIPDRRecords) {
      if (r.publicIP !== undefined && r.publicIP.trim() !== '') s.add(r.publicIP);
      if (r.serverIP !== undefined && r.serverIP.trim() !== '') s.add(r.serverIP);
    }
    return [...s].sort();
  }, [allIPDRRecords]);
  const matched = useMemo(() => (ip ? ipRecords(allIPDRRecords, ip, role) : []), [allIPDRRecords, ip, role]);
  const p = useMemo(() => ipProfile(ip, matched), [ip, matched]);
  if (isLoading && allIPDRRecords.length === 0) return <LoadingSpinner message="Loading IPDR data..." />;
  if (error) return <Notice text={error} error />;
  if (uploadedIPDRFiles.length === 0) return <Notice text="Please upload IPDR files to analyze IP addresses." />;
  const typeText = p.asPublic && p.asServer ? 'Public IP / Server IP' : p.asPublic ? 'Public IP' : 'Server IP';
  const exportSummary = () => {
    const rows: unknown[][] = [
      ['Metric', 'Value'], ['Searched IP', ip], ['IP Type', typeText], ['Total Sessions', p.records], ['Total Data Volume', formatBytes(p.volume)],
      ['Total Uplink', formatBytes(p.uplink)], ['Total Downlink', formatBytes(p.downlink)], ['Unique Users (MSISDN/IMSI)', p.uniqueUsers],
      ['Unique MSISDNs', p.msisdns], ['Unique IMSIs', p.imsis], ['Unique IMEIs', p.imeis], ['First Seen', seen(p.firstSeen)], ['Last Seen', seen(p.lastSeen)],
      ['---Associated Users---'], ['User ID', 'Data Volume', 'Sessions', 'First Seen', 'Last Seen'], ...assocRows(p.users),
      ['---Associated Devices---'], ['Device IMEI', 'Data Volume', 'Sessions', 'First Seen', 'Last Seen'], ...assocRows(p.devices),
      ['---Top Apps by Data Volume---'], ['Application', 'Data (MB)', 'Sessions'], ...p.apps.map((a) => [a.name, a.mb.toFixed(2), a.count]),
      ['---Top URLs by Visits---'], ['URL/Hostname', 'Visit Count', 'Data Volume'], ...p.hosts.map((h) => [h.name, h.count, formatBytes(h.volume)]),
    ];
    downloadCSV(`ip_profile_summary_${fileSafeName(ip)}_${utcDate()}.csv`, rows);
  };
  return (
    <div className="ipdr-view" data-testid="ipdr-ip-profiler">
      <Heading title="IP Address Profiler" sub="Select an IP address (Public IP or Server IP) to view its comprehensive activity profile, associated users, devices, and traffic patterns.">
        {matched.length > 0 && <button type="button" className="btn btn-small" onClick={exportSummary}>Export Summary</button>}
      </Heading>
      <div className="card ipdr-actions">
        {ips.length === 0 ? <p className="ipdr-hint">No IP addresses found in the loaded data.</p> : (
          <SearchablePicker label="Select IP Address:" placeholder={`-- Select IP (${ips.length} available) --`} values={ips} value={ip} onChange={setIp} testId="ipdr-ip-picker" />
        )}
        {ip && (
          <label>IP Type Filter:{' '}
            <select value={role} onChange={(e) => setRole(e.target.value as IpRole)}>
              <option value="both">Both (Public & Server)</option>
              <option value="public">Public IP Only</option>
              <option value="server">Server IP Only</option>
            </select>
          </label>
        )}
      </div>
      {!ip ? <p className="card ipdr-hint">Please select an IP address from the dropdown to view its profile.</p>
        : matched.length === 0 ? <p className="card ipdr-hint">No records found for IP Address: {ip} with current filters.</p> : (
          <>
            <Tiles items={[['Total Sessions', grouped(p.records)], ['Total Data Volume', formatBytes(p.volume)], ['Unique Users', grouped(p.uniqueUsers)], ['Unique Devices', grouped(p.imeis)]]} />
            <div className="card">
              <h3>Profile Summary for IP: {ip} {p.asPublic && <span className="ipdr-badge ipdr-sev-Low">Public IP</span>}{p.asServer && <span className="ipdr-badge ipdr-sev-Medium">Server IP</span>}</h3>
              <div className="ipdr-kv">
                <div><span>Total Uplink</span>{formatBytes(p.uplink)}</div><div><span>Total Downlink</span>{formatBytes(p.downlink)}</div>
                <div><span>MSISDNs</span>{p.msisdns}</div><div><span>IMSIs</span>{p.imsis}</div>
                <div><span>First Seen</span>{seen(p.firstSeen)}</div><div><span>Last Seen</span>{seen(p.lastSeen)}</div>
              </div>
            </div>
            <div className="ipdr-grid2">
              <ChartCard title="Top Associated Users (by Data Volume)" empty={p.users.length === 0} emptyText="No associated users found.">
                <ol className="ipdr-list">{p.users.slice(0, 10).map((u) => <li key={u.id}>{u.id}: {formatBytes(u.volume)} ({u.records} sessions)</li>)}</ol>
              </ChartCard>
              <ChartCard title="Top Associated Devices (by Data Volume)" empty={p.devices.length === 0} emptyText="No associated devices found.">
                <ol className="ipdr-list">{p.devices.slice(0, 10).map((u) => <li key={u.id}>{u.id}: {formatBytes(u.volume)} ({u.records} sessions)</li>)}</ol>
              </ChartCard>
              <ChartCard title="Top Applications (by Data Volume)" empty={p.apps.length === 0} emptyText="No app data available.">
                <TopBars data={p.apps.slice(0, 5).map((a) => ({ label: a.name, value: a.mb }))} name="Data (MB)" tooltip={(v) => `${v} MB`} />
              </ChartCard>
              <ChartCard title="Top URLs/Domains (by Access Count)" empty={p.hosts.length === 0} emptyText="No URL data available.">
                <TopBars data={p.hosts.slice(0, 5).map((h) => ({ label: h.name, value: h.count }))} name="Visits" tooltip={(v) => `${v} visits`} />
              </ChartCard>
            </div>
            <ChartCard title="Hourly Activity Pattern" empty={false} emptyText="">
              <HourlyChart counts={p.hourly.counts} name="Sessions" second={{ values: p.hourly.bytes.map((b) => b / 1_048_576), name: 'Data (MB)' }} />
            </ChartCard>
            <RecordsTable title="Detailed IPDR Records" records={matched} testId="ipdr-ip-records"
              columns={[
                ...timeColumns,
                { label: 'MSISDN', key: 'msisdn', cell: (r) => na(r.msisdn) }, { label: 'IMSI', key: 'imsi', cell: (r) => na(r.imsi) },
                { label: 'IMEI', key: 'imeisv', cell: (r) => na(r.imeisv) }, { label: 'App Type', key: 'applicationType', cell: (r) => na(r.applicationType) },
                { label: 'URL/Hostname', key: 'url', cell: (r) => na(hostOrUrl(r)) }, { label: 'Data Volume', key: 'volume', cell: (r) => formatBytes(recordVolume(r)) },
                { label: 'Public IP', key: 'publicIP', cell: (r) => na(r.publicIP) }, { label: 'Server IP', key: 'serverIP', cell: (r) => na(r.serverIP) },
                { label: 'Source File', key: 'fileName', cell: (r) => na(r.fileName) },
              ]}
              csvName={`ip_profile_records_${fileSafeName(ip)}_${utcDate()}.csv`}
              csvHeaders={['Start Time', 'End Time', 'MSISDN', 'IMSI', 'IMEI', 'Application Type', 'URL', 'Uplink', 'Downlink', 'Total Data', 'Public IP', 'Server IP', 'Source File']}
              csvRow={(r) => [seen(eventTime(r)), seen(endTimeOf(r)), na(r.msisdn), na(r.imsi), na(r.imeisv), na(r.applicationType), na(r.url),
                formatBytes(r.uplinkTrafficByte), formatBytes(r.downlinkTrafficByte), formatBytes(recordVolume(r)), na(r.publicIP), na(r.serverIP), na(r.fileName)]} />
          </>
        )}
    </div>
  );
}

// ---------- device linkage ----------

interface AssocView {
  search: string;
  sort: TableSort;
}
const INITIAL_ASSOC: AssocView = { search: '', sort: { key: 'records', dir: 'desc' } };

/** The rows a linkage table shows: its search (id or type) and sort; the full summary export lists the same. */
function shownAssociated(entries: Associated[], v: AssocView): Associated[] {
  const s = v.search.trim().toLowerCase();
  const list = s ? entries.filter((e) => e.id.toLowerCase().includes(s) || (e.type ?? '').toLowerCase().includes(s)) : entries;
  return sortRowsBy(list, (e) => e[v.sort.key as keyof Associated], v.sort.key === 'id' || v.sort.key === 'type' ? 'text' : 'number', v.sort.dir);
}

function AssociatedTable({ title, idLabel, shown, view, onView, placeholder, noun, csvName }: {
  title: string; idLabel: string; shown: Associated[]; view: AssocView; onView: (v: AssocView) => void; placeholder: string; noun: string; csvName: string;
}) {
  const rows = () => shown.map((e) => [e.id, e.type, e.records, formatBytes(e.volume), seen(e.firstSeen), seen(e.lastSeen)]);
  return (
    <div className="card">
      <div className="ipdr-toolbar">
        <h3>{title} ({shown.length})</h3>
        <div className="ipdr-actions">
          <input type="text" placeholder={placeholder} value={view.search} onChange={(e) => onView({ ...view, search: e.target.value })} />
          {shown.length > 0 && <button type="button" className="btn btn-small" onClick={() => downloadCSV(csvName, rows(),
            ['Identifier', 'Type', 'Record Count with IMEI', 'Data Volume with IMEI', 'First Seen with IMEI', 'Last Seen with IMEI'])}>Export</button>}
        </div>
      </div>
      {shown.length === 0 ? <p className="ipdr-hint">{view.search ? `No ${noun} found matching "${view.search}".` : `No ${noun} found associated with this IMEI.`}</p> : (
        <DataTable<Associated> columns={[
          { label: idLabel, key: 'id', cell: (e) => e.id }, { label: 'Type', key: 'type', cell: (e) => na(e.type) },
          { label: 'Records', key: 'records', cell: (e) => grouped(e.records) }, { label: 'Data Volume', key: 'volume', cell: (e) => formatBytes(e.volume) },
          { label: 'First Seen', key: 'firstSeen', cell: (e) => seen(e.firstSeen) }, { label: 'Last Seen', key: 'lastSeen', cell: (e) => seen(e.lastSeen) },
        ]} rows={shown} sort={view.sort} onSort={(k) => onView({ ...view, sort: nextSortDescFirst(view.sort, k) })} sizes={PROFILE_PAGE_SIZES} defaultSize={20} rowKey={(e) => e.id} />
      )}
    </div>
  );
}

const PIE = ['#3b82f6', '#10b981'];

function TypePie({ data }: { data: Array<{ name: string; value: number }> }) {
  const total = data.reduce((s, d) => s + d.value, 0) || 1;
  return (
    <ResponsiveContainer width="100%" height={220}>
      <PieChart>
        <Pie data={data} dataKey="value" nameKey="name" outerRadius={70} isAnimationActive={false}
          label={(p: { name?: string; value?: number }) => `${p.name}: ${Math.round(((p.value ?? 0) / total) * 100)}%`}>
          {data.map((d, i) => <Cell key={d.name} fill={PIE[i % 2]} />)}
        </Pie>
        <Tooltip />
      </PieChart>
    </ResponsiveContainer>
  );
}

export function IpdrDeviceLinkage(_props: ViewProps) {
  const { filteredIPDRRecords, uploadedIPDRFiles, isLoading, error, getUniqueIPDRValues } = useIPDRContext();
  const [typed, setTyped] = useState('');
  const [imei, setImei] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const imeis = useMemo(() => getUniqueIPDRValues('imeisv').filter((v) => v.trim() !== ''), [getUniqueIPDRValues]);
  const records = useMemo(() => (imei ? filteredIPDRRecords.filter((r) => r.imeisv === imei) : []), [filteredIPDRRecords, imei]);
  const p = useMemo(() => (imei ? deviceProfile(imei, records) : null), [imei, records]);
  const [usersView, setUsersView] = useState<AssocView>(INITIAL_ASSOC);
  const [ipsView, setIpsView] = useState<AssocView>(INITIAL_ASSOC);
  const shownUsers = useMemo(() => (p ? shownAssociated(p.users, usersView) : []), [p, usersView]);
  const shownIps = useMemo(() => (p ? shownAssociated(p.ips, ipsView) : []), [p, ipsView]);
  if (isLoading && filteredIPDRRecords.length === 0) return <LoadingSpinner message="Loading device data..." />;
  if (error) return <Notice text={error} error />;
  if (uploadedIPDRFiles.length === 0) return <Notice text="Please upload IPDR files to analyze device linkage." />;
  const run = (text: string) => {
    if (!text) {
      setImei(null);
      setMessage('Please enter or select an IMEI to search.');
      return;
    }
    setMessage(null);
    setImei(text);
  };
  const safe = imei ? fileSafeName(imei) : '';
  const exportSummary = () => {
    if (!p) return;
    const assoc = (list: Associated[]) => list.map((e) => [e.id, e.type, e.records, formatBytes(e.volume), seen(e.firstSeen), seen(e.lastSeen)]);
    const header = ['Identifier', 'Type', 'Record Count', 'Data Volume', 'First Seen', 'Last Seen'];
    downloadCSV(`imei_linkage_summary_${safe}_${utcDate()}.csv`, [
      ['Metric', 'Value'], ['IMEI', p.imei], ['Total Records', p.records], ['Total Data Volume', formatBytes(p.volume)], ['First Seen', seen(p.firstSeen)],
      ['Last Seen', seen(p.lastSeen)], ['Associated Users (Total)', p.users.length], ['MSISDN Count', p.msisdns], ['IMSI Count', p.imsis],
      ['Associated IPs (Total)', p.ips.length], ['Public IP Count', p.publicIPs], ['Server IP Count', p.serverIPs],
      ['---Associated Users---'], header, ...assoc(shownUsers), ['---Associated IPs---'], header, ...assoc(shownIps),
    ]);
  };
  return (
    <div className="ipdr-view" data-testid="ipdr-device-linkage">
      <Heading title="IPDR Device Linkage (IMEI)" sub="Search by IMEI (imeisv field) to find linked users (MSISDN/IMSI) and IP addresses from IPDR data. Discover device associations and network connections.">
        {p && records.length > 0 && <button type="button" className="btn btn-small" onClick={exportSummary}>Export Full Summary</button>}
      </Heading>
      <div className="card ipdr-actions">
        {imeis.length === 0 ? <p className="ipdr-hint">No IMEIs found in the loaded data for selection.</p> : (
          <SearchablePicker label="Select IMEI from Data:" placeholder={`-- Select IMEI (${imeis.length} available) --`} values={imeis} value={imei ?? ''}
            onChange={(v) => { setTyped(v); if (v) run(v); else { setImei(null); setMessage(null); } }} testId="ipdr-imei-picker" />
        )}
        <label>Or Enter IMEI (imeisv):{' '}
          <input type="text" value={typed} placeholder="Enter IMEI (e.g., 35xxxxxxxxxxxxx)" onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => { if (e.key === 'Enter') run(typed); }} data-testid="ipdr-imei-input" />
        </label>
        <button type="button" className="btn btn-small btn-primary" onClick={() => run(typed)}>Search</button>
      </div>
      {message ? <p className="card ipdr-hint">{message}</p>
        : !imei ? <p className="card ipdr-hint">Please enter or select an IMEI above and click search to view its linked entities.</p>
          : !p || records.length === 0 ? <p className="card ipdr-hint">No records found for IMEI: {imei}</p> : (
            <>
              <Tiles items={[['Total Records', grouped(p.records)], ['Total Data Volume', formatBytes(p.volume)], ['Associated Users', grouped(p.users.length)], ['Associated IPs', grouped(p.ips.length)]]} />
              <div className="card">
                <h3>Device Profile for IMEI: {p.imei}</h3>
                <div className="ipdr-kv">
                  <div><span>First Seen</span>{seen(p.firstSeen)}</div><div><span>Last Seen</span>{seen(p.lastSeen)}</div>
                  <div><span>MSISDNs</span>{p.msisdns}</div><div><span>IMSIs</span>{p.imsis}</div>
                  <div><span>Public IPs</span>{p.publicIPs}</div><div><span>Server IPs</span>{p.serverIPs}</div>
                </div>
              </div>
              <div className="ipdr-grid2">
                <ChartCard title="User Type Distribution" empty={p.users.length === 0} emptyText="No users.">
                  <TypePie data={[{ name: 'MSISDN', value: p.msisdns }, { name: 'IMSI', value: p.imsis }]} />
                </ChartCard>
                <ChartCard title="IP Type Distribution" empty={p.ips.length === 0} emptyText="No IPs.">
                  <TypePie data={[{ name: 'Public IP', value: p.publicIPs }, { name: 'Server IP', value: p.serverIPs }]} />
                </ChartCard>
              </div>
              <ChartCard title="Hourly Activity Pattern" empty={!p.hourly.some((c) => c > 0)} emptyText="">
                <ResponsiveContainer width="100%" height={220}>
                  <BarChart data={p.hourly.map((c, h) => ({ hour: h, records: c }))}>
                    <CartesianGrid strokeDasharray="3 3" vertical={false} />
                    <XAxis dataKey="hour" />
                    <YAxis allowDecimals={false} />
                    <Tooltip content={({ active, payload }) => (active && payload?.length ? <div className="card">{`${payload[0].payload.hour}:00 - ${payload[0].payload.records} records`}</div> : null)} />
                    <Bar dataKey="records" fill="#8b5cf6" isAnimationActive={false} />
                  </BarChart>
                </ResponsiveContainer>
              </ChartCard>
              <AssociatedTable title="Associated Users (MSISDN/IMSI)" idLabel="Identifier" shown={shownUsers} view={usersView} onView={setUsersView} placeholder="Search users..." noun="users"
                csvName={`imei_linkage_${safe}_users_${utcDate()}.csv`} />
              <AssociatedTable title="Associated IPs (Public/Server)" idLabel="IP Address" shown={shownIps} view={ipsView} onView={setIpsView} placeholder="Search IPs..." noun="IPs"
                csvName={`imei_linkage_${safe}_ips_${utcDate()}.csv`} />
            </>
          )}
    </div>
  );
}

// "IP Address Profiler": one public or server IP address of the loaded IPDR:
// its users, devices, apps, hosts, hourly pattern and records.
import { useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { ChartCard, Heading, HourlyChart, Notice, Tiles, TopBars } from './IpdrFrame';
import { endTimeOf, eventTime, formatBytes, grouped, na, recordVolume, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import { ipProfile, ipRecords, type Associated, type IpRole } from './ipdrProfiles';
import { hostOrUrl, RecordsTable, timeColumns } from './IpdrRecordsTable';
import { utcDate } from './ipdrTable';
import { SearchablePicker } from './SearchablePicker';
import './ipdr.css';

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

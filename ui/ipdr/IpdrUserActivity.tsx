// "IPDR User Activity Explorer": one subscriber (MSISDN or IMSI) of the
// loaded IPDR: totals, top apps and hosts, hourly pattern and records.
import { useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { ChartCard, Heading, HourlyChart, Notice, Tiles } from './IpdrFrame';
import { endTimeOf, eventTime, formatBytes, grouped, na, recordVolume, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import { userProfile } from './ipdrProfiles';
import { applyRecordFilters, hostOrUrl, RecordsTable, timeColumns } from './IpdrRecordsTable';
import { EMPTY_LOCAL_FILTERS, utcDate, type LocalFilterState } from './ipdrTable';
import { SearchablePicker } from './SearchablePicker';
import './ipdr.css';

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

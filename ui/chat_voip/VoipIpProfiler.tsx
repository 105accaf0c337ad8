// The VoIP IP profiler: the calls made over one IP address.
import { useMemo, useState } from 'react';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { formatDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import { minutesOf } from './voipFilters';
import type { VoipRecord } from './voipRecord';
import { IP_PROFILE_CSV_HEADERS, ipProfileCsvRows } from './voipViewsModel';
import './chatVoip.css';

const PROFILE_PAGE = 15;

export function VoipIpProfiler(_props: Partial<ViewProps>) {
  const { getUniqueVoIPValues, voipIpProfiles, isLoading, allVoIPRecords } = useVoIPContext();
  const ips = useMemo(() => getUniqueVoIPValues('ipAddress'), [getUniqueVoIPValues, allVoIPRecords]); // eslint-disable-line react-hooks/exhaustive-deps
  const [ip, setIp] = useState('');
  const [page, setPage] = useState(1);
  const profile = ip ? voipIpProfiles.get(ip) : undefined;
  const records: VoipRecord[] = profile?.records ?? [];
  const pages = Math.max(1, Math.ceil(records.length / PROFILE_PAGE));
  const rows = records.slice((page - 1) * PROFILE_PAGE, page * PROFILE_PAGE);
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>IP Address Profiler</h2>
        <p>Select an IP address to view its detailed activity profile.</p>
      </header>
      <label className="cv-picker">
        Select IP Address:{' '}
        <select
          value={ip}
          onChange={(e) => {
            setIp(e.target.value);
            setPage(1);
          }}
        >
          <option value="">-- Select an IP --</option>
          {ips.map((v) => (
            <option key={v} value={v}>
              {v}
            </option>
          ))}
        </select>
      </label>
      {!ip ? (
        <p className="cv-empty">{isLoading ? 'Loading VoIP data...' : 'Please select an IP address from the dropdown to view its profile.'}</p>
      ) : profile ? (
        <section className="cv-card">
          <h3>Profile for: {ip}</h3>
          <dl className="cv-facts">
            <dt>Total Calls:</dt>
            <dd>{profile.totalCalls}</dd>
            <dt>Total Duration:</dt>
            <dd>{profile.totalDurationMinutes.toFixed(2)} min</dd>
            <dt>Associated Numbers:</dt>
            <dd>{profile.associatedNumbers.size}</dd>
          </dl>
          <div className="cv-toolbar">
            <h3>Associated Records ({records.length})</h3>
            <button type="button" className="cv-btn" onClick={() => downloadCSV(`ip_profile_${fileSafeName(ip)}.csv`, ipProfileCsvRows(records), IP_PROFILE_CSV_HEADERS)}>
              Export Records
            </button>
          </div>
          <table className="cv-table">
            <thead>
              <tr>
                <th>Timestamp</th>
                <th>Source</th>
                <th>Destination</th>
                <th>Direction</th>
                <th>Call Type</th>
                <th>Duration</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id}>
                  <td>{formatDateTime(r.timestamp)}</td>
                  <td>{r.sourcePhoneNumber}</td>
                  <td>{r.destinationPhoneNumber}</td>
                  <td>{r.direction}</td>
                  <td>{r.callType}</td>
                  <td>{minutesOf(r).toFixed(2)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {pages > 1 && (
            <div className="cv-pager">
              <span>
                Page {page} of {pages}
              </span>
              <button type="button" className="cv-btn" disabled={page <= 1} onClick={() => setPage(page - 1)}>
                Prev
              </button>
              <button type="button" className="cv-btn" disabled={page >= pages} onClick={() => setPage(page + 1)}>
                Next
              </button>
            </div>
          )}
        </section>
      ) : null}
    </div>
  );
}

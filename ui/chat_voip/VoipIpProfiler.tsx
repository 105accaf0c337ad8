// The VoIP IP profiler: the calls made over one IP address.
import { useMemo, useState } from 'react';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { SortTable } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { useVoIPContext } from './VoIPContext';
import { voipCallColumns } from './voipCallColumns';
import type { VoipRecord } from './voipRecord';
import { IP_PROFILE_CSV_HEADERS, ipProfileCsvRows } from './voipViewsModel';
import './chatVoip.css';

const PROFILE_PAGE = 15;
const COLUMNS = voipCallColumns(false);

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
          <SortTable columns={COLUMNS} rows={rows} rowKey={(r) => r.id} className="cv-table" />
          {pages > 1 && <Pager className="cv-pager" buttonClass="cv-btn" page={page} pages={pages} onPage={setPage} labelFirst previousText="Prev" />}
        </section>
      ) : null}
    </div>
  );
}

// "IPDR Device Linkage (IMEI)": one device of the loaded IPDR and the users
// and IP addresses linked to it.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { ChartCard, DataTable, Heading, Notice, Tiles } from './IpdrFrame';
import { formatBytes, grouped, na, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import { deviceProfile, type Associated } from './ipdrProfiles';
import { nextSortDescFirst, PROFILE_PAGE_SIZES, sortRowsBy, utcDate, type TableSort } from './ipdrTable';
import { SearchablePicker } from './SearchablePicker';
import './ipdr.css';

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

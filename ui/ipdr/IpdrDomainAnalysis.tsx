// "IPDR Domain Analysis": visits, volume and the users and devices of each
// domain of the active IPDR list; a dialog lists one domain's users and devices.
import { useMemo, useState } from 'react';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { domainDetail, domainRows, listKeys, type DetailEntry, type DomainRow } from './ipdrAnalyses';
import { ChartCard, DataTable, Heading, HourlyChart, LocalFilters, Notice, Tiles, TopBars, TopPie, useFrameState, useSorted } from './IpdrFrame';
import { formatBytes, grouped, mb, mbText, seen } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import {
  anyLocalFilter, BROWSING_PAGE_SIZES, EMPTY_LOCAL_FILTERS, hourlyCounts, summaryMatches, topBy, utcDate, type LocalFilterState,
} from './ipdrTable';
import './ipdr.css';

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
  const shown = useMemo(() => rows.filter((r) => summaryMatches(r.domain, r.firstSeen, r.lastSeen, filters)), [rows, filters]);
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
  const anyFilter = anyLocalFilter(filters);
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
      <ChartCard title={`Domain Activity Details (${shown.length} domains)`} empty={shown.length === 0}
        emptyText={anyFilter ? 'No domain data found matching the current filters.' : 'No detailed domain activity to display.'} exportText="Export Table"
        onExport={() => downloadCSV(`domain_activity_summary_${utcDate()}.csv`, table.sorted.map((r) => [
          r.domain, r.visits, formatBytes(r.volume), r.users.size, r.devices.size, seen(r.firstSeen), seen(r.lastSeen),
        ]), ['Domain', 'Total Visits', 'Total Data Volume', 'Unique Users', 'Unique Devices', 'First Seen', 'Last Seen'])}>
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
      </ChartCard>
      {open && <DomainDialog domain={open} onClose={() => setOpen(null)} />}
    </div>
  );
}

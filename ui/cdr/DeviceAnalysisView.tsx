// "Device Analysis": every handset (IMEI) with the SIMs used in it and the
// numbers it contacted; a chosen device shows SIMs, contacts, SIM changes,
// days of use and its hourly profile.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { AnalysisFileSelector } from './AnalysisFileSelector';
import { useCDRContext } from './CDRContext';
import { useCdrAnalysis } from './useCdrAnalysis';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { DeviceAnalyticsEntry } from './cdrAnalytics';
import { cdrViewState, dateOrNA, Pager, RankMark, SortHead, StatCards, ViewHeader } from './CdrViewKit';
import { exportFileLabel, fileSafe } from './exportFileLabel';
import { detailPeakHours } from './peakHours';
import { nextSortState, pageSlice, pagesOf, sortRows, type SortState, type SortValue } from './tableSort';

type DeviceKey = 'imei' | 'records' | 'sims' | 'contacts' | 'firstSeen' | 'lastSeen';
const COLUMNS: Array<[DeviceKey, string]> = [
  ['imei', 'IMEI'], ['records', 'Records'], ['sims', 'Unique SIMs Used'], ['contacts', 'Unique Contacts Made'], ['firstSeen', 'First Seen'], ['lastSeen', 'Last Seen'],
];

function deviceValue(d: DeviceAnalyticsEntry, k: DeviceKey): SortValue {
  switch (k) {
    case 'imei': return d.imei;
    case 'records': return d.recordCount;
    case 'sims': return d.associatedSims.length;
    case 'contacts': return d.contactedParties.length;
    case 'firstSeen': return d.firstSeen;
    case 'lastSeen': return d.lastSeen;
  }
}

/** yyyy-mm-dd as dd/mm/yyyy. */
export const dayDisplay = (day: string) => {
  const [y, m, d] = day.split('-');
  return `${d}/${m}/${y}`;
};

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function DeviceDetail({ device, base }: { device: DeviceAnalyticsEntry; base: string }) {
  const [changePage, setChangePage] = useState(1);
  const [datePage, setDatePage] = useState(1);
  const imei = fileSafe(device.imei);
  const changes = useMemo(() => [...device.simChangeHistory].reverse(), [device]);
  const dates = useMemo(() => [...device.usageDates].reverse(), [device]);
  const counts = device.hourlyBreakdown.map((h) => h.callCount);

  const exportSims = () =>
    downloadCSV(
      `device_associated_sims_${imei}_${base}.csv`,
      device.associatedSims.map((s) => [s.simIdentifier, s.type, s.count, dateOrNA(s.firstSeen), dateOrNA(s.lastSeen)]),
      ['SIM Identifier', 'Type', 'Record Count', 'First Seen', 'Last Seen'],
    );
  const exportContacts = () =>
    downloadCSV(
      `device_contacted_parties_${imei}_${base}.csv`,
      device.contactedParties.map((c) => [c.partyNumber, c.count, c.viaSims.join('; ')]),
      ['Contacted Party', 'Contact Count', 'Via SIMs'],
    );
  const exportActivity = () =>
    downloadCSV(`device_hourly_activity_${imei}_${base}.csv`, device.hourlyBreakdown.map((h) => [h.name, h.callCount]), ['Hour', 'Activity Count']);
  const exportDates = () => {
    if (dates.length === 0) return window.alert('No usage dates to export for this IMEI.');
    downloadCSV(`imei_usage_dates_${imei}_${base}.csv`, dates.map((d) => [dayDisplay(d)]), ['Date of Use']);
  };
  const exportChanges = () => {
    if (changes.length === 0) return window.alert('No SIM change history to export for this IMEI.');
    downloadCSV(
      `imei_sim_change_history_${imei}_${base}.csv`,
      changes.map((c) => [dateOrNA(c.timestamp), c.previousSim || 'N/A (First SIM seen)', c.newSim]),
      ['Timestamp of Change', 'Previous SIM', 'New SIM'],
    );
  };

  const changePages = pagesOf(changes.length, 5);
  const datePages = pagesOf(dates.length, 10);
  return (
    <section className="card" data-device-detail={device.imei}>
      <ViewHeader
        title="Device Details"
        subtitle={`IMEI: ${device.imei}`}
        actions={
          <>
            <button type="button" className="btn btn-small" onClick={exportSims}>Export SIMs</button>
            <button type="button" className="btn btn-small" onClick={exportContacts}>Export Contacts</button>
          </>
        }
      />
      <StatCards
        items={[
          ['Total Records', device.recordCount],
          ['Associated SIMs', device.associatedSims.length],
          ['Contacts Made', device.contactedParties.length],
          ['SIM Changes', device.simChangeHistory.length],
        ]}
      />
      <div className="cdrv-grid2" style={{ marginTop: '1rem' }}>
        <div>
          <h3>Associated SIMs</h3>
          {device.associatedSims.length === 0 ? (
            <p className="cdrv-muted">No SIMs associated</p>
          ) : (
            <ul className="cdrv-list">
              {device.associatedSims.map((s) => (
                <li key={s.simIdentifier}>
                  <strong className="cdrv-mono">{s.simIdentifier}</strong> <span className="cdrv-badge">{s.type}</span> {`${s.count} records`}
                  <div className="cdrv-muted">{`First: ${dateOrNA(s.firstSeen)}`} · {`Last: ${dateOrNA(s.lastSeen)}`}</div>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div>
          <h3>Contacted Parties</h3>
          {device.contactedParties.length === 0 ? (
            <p className="cdrv-muted">No contacts made</p>
          ) : (
            <ul className="cdrv-list" style={{ maxHeight: 320, overflowY: 'auto' }}>
              {device.contactedParties.map((c) => (
                <li key={c.partyNumber}>
                  <strong className="cdrv-mono">{c.partyNumber}</strong> {plural(c.count, 'call', 'calls')}
                  <div className="cdrv-muted">{`Via SIM(s): ${c.viaSims.join(', ')}`}</div>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div data-sim-changes="">
          <ViewHeader
            title="SIM Card Change History"
            subtitle={plural(changes.length, 'change detected', 'changes detected')}
            actions={<button type="button" className="btn btn-small" onClick={exportChanges}>Export Changes</button>}
          />
          {changes.length === 0 ? (
            <p className="cdrv-muted">No SIM changes recorded for this IMEI.</p>
          ) : (
            <>
              <table className="cdrv-table">
                <thead>
                  <tr><th>Timestamp of Change</th><th>Previous SIM</th><th>New SIM</th></tr>
                </thead>
                <tbody>
                  {pageSlice(changes, Math.min(changePage, changePages), 5).map((c, i) => (
                    <tr key={i}>
                      <td>{dateOrNA(c.timestamp)}</td>
                      <td className="cdrv-mono">{c.previousSim || 'N/A (First SIM)'}</td>
                      <td className="cdrv-mono">{c.newSim}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              {changePages > 1 && <Pager page={Math.min(changePage, changePages)} pages={changePages} onPage={setChangePage} />}
            </>
          )}
        </div>
        <div data-usage-dates="">
          <ViewHeader
            title="IMEI Usage Dates"
            subtitle={plural(dates.length, 'unique day of activity', 'unique days of activity')}
            actions={<button type="button" className="btn btn-small" onClick={exportDates}>Export Dates</button>}
          />
          {dates.length === 0 ? (
            <p className="cdrv-muted">No usage dates recorded for this IMEI.</p>
          ) : (
            <>
              <table className="cdrv-table">
                <thead>
                  <tr><th>Date of Use</th></tr>
                </thead>
                <tbody>
                  {pageSlice(dates, Math.min(datePage, datePages), 10).map((d) => (
                    <tr key={d}><td>{dayDisplay(d)}</td></tr>
                  ))}
                </tbody>
              </table>
              {datePages > 1 && <Pager page={Math.min(datePage, datePages)} pages={datePages} onPage={setDatePage} />}
            </>
          )}
        </div>
      </div>
      <div style={{ marginTop: '1rem' }}>
        <ViewHeader
          title="Hourly Activity Pattern"
          subtitle="Activity distribution across 24 hours"
          actions={<button type="button" className="btn btn-small" onClick={exportActivity}>Export Activity</button>}
        />
        {counts.every((c) => c === 0) ? (
          <p className="cdrv-muted">No hourly activity data for this IMEI.</p>
        ) : (
          <>
            <div className="cdrv-chart">
              <ResponsiveContainer width="100%" height="100%">
                <BarChart data={device.hourlyBreakdown}>
                  <CartesianGrid strokeDasharray="3 3" />
                  <XAxis dataKey="name" fontSize={10} interval={1} />
                  <YAxis allowDecimals={false} fontSize={11} />
                  <Tooltip />
                  <Bar dataKey="callCount" name="Activity Count" fill="#8b5cf6" isAnimationActive={false} />
                </BarChart>
              </ResponsiveContainer>
            </div>
            <p>
              <strong>Peak Activity Hours:</strong> {detailPeakHours(counts)}
            </p>
          </>
        )}
      </div>
    </section>
  );
}

export function DeviceAnalysisView(_props: ViewProps) {
  const { uploadedFiles, filterState, setFilterState, filesToAnalyze, activeFileTabId, isLoading, error } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const { value: deviceAnalyticsData, progress } = useCdrAnalysis('deviceAnalyticsData');
  const [sort, setSort] = useState<SortState<DeviceKey>>({ key: 'records', dir: 'desc' });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  const devices = useMemo(() => sortRows(deviceAnalyticsData ?? [], sort, deviceValue), [deviceAnalyticsData, sort]);

  const state = cdrViewState({
    isLoading,
    loadingText: 'Analyzing device data...',
    error,
    hasFiles: uploadedFiles.length > 0,
    noFilesText: 'Please upload CDR files to analyze device activity.',
  });
  if (state) return <div className="cdrv">{state}</div>;
  const selector = (
    <AnalysisFileSelector
      files={uploadedFiles}
      selectedFileIds={filterState.selectedFileIds}
      onSelectionChange={(ids) => setFilterState((f) => ({ ...f, selectedFileIds: ids }))}
      title="Select Files for Device Analysis"
    />
  );
  if (!deviceAnalyticsData) {
    return (
      <div className="cdrv" data-view="deviceAnalysis">
        {selector}
        <LoadingSpinner message={`Analyzing device data... ${Math.round(progress * 100)}%`} />
      </div>
    );
  }
  if (devices.length === 0) {
    return (
      <div className="cdrv" data-view="deviceAnalysis">
        {selector}
        <AlertPanel
          type="info"
          title="No Device Data"
          message="No IMEI data found in the selected records, or no records match current filters."
          suggestions={['Try selecting different files', 'Check if files contain IMEI data', 'Adjust filter criteria']}
        />
      </div>
    );
  }
  const base = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const totalSims = devices.reduce((s, d) => s + d.associatedSims.length, 0);
  const totalContacts = devices.reduce((s, d) => s + d.contactedParties.length, 0);
  const totalRecords = devices.reduce((s, d) => s + d.recordCount, 0);
  const pages = pagesOf(devices.length, 10);
  const current = Math.min(page, pages);
  const detail = selected ? devices.find((d) => d.imei === selected) : undefined;
  const onSort = (k: DeviceKey) => {
    setSort((s) => nextSortState(s, k));
    setPage(1);
    setSelected(null);
  };
  const exportList = () =>
    downloadCSV(
      `device_imei_summary_${base}.csv`,
      devices.map((d) => [d.imei, d.recordCount, d.associatedSims.length, d.contactedParties.length, dateOrNA(d.firstSeen), dateOrNA(d.lastSeen)]),
      ['IMEI', 'Records', 'Unique SIMs', 'Unique Contacts', 'First Seen', 'Last Seen'],
    );

  return (
    <div className="cdrv" data-view="deviceAnalysis">
      {selector}
      <ViewHeader
        title="Device (IMEI) Analysis"
        subtitle={`Comprehensive device tracking and analysis across ${devices.length} unique IMEIs`}
        actions={<button type="button" className="btn btn-small btn-primary" onClick={exportList}>Export IMEI List</button>}
      />
      <StatCards
        items={[
          ['Total Records', totalRecords.toLocaleString('en-US')],
          ['Unique Devices', devices.length],
          ['Total SIMs', totalSims],
          ['Total Contacts', totalContacts],
          ['Avg SIMs/Device', (totalSims / devices.length).toFixed(1)],
        ]}
      />
      <section className="card cdrv-table-wrap">
        <h3>Device List</h3>
        <table className="cdrv-table" data-table="devices">
          <thead>
            <tr>
              {COLUMNS.map(([k, label]) => (
                <SortHead key={k} k={k} label={label} sort={sort} onSort={onSort} />
              ))}
            </tr>
          </thead>
          <tbody>
            {pageSlice(devices, current, 10).map((d, i) => (
              <tr key={d.imei} className="cdrv-clickable" aria-selected={d.imei === selected} onClick={() => setSelected(d.imei === selected ? null : d.imei)}>
                <td className="cdrv-mono">
                  <RankMark index={(current - 1) * 10 + i} />
                  {d.imei}
                </td>
                <td>{d.recordCount}</td>
                <td>{d.associatedSims.length}</td>
                <td>{d.contactedParties.length}</td>
                <td>{dateOrNA(d.firstSeen)}</td>
                <td>{dateOrNA(d.lastSeen)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <Pager page={current} pages={pages} onPage={setPage} text={`Page ${current} of ${pages} (Total: ${devices.length} IMEIs)`} />
      </section>
      {detail && <DeviceDetail key={detail.imei} device={detail} base={base} />}
    </div>
  );
}

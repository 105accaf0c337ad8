// "Device Analysis": every handset (IMEI) with the SIMs used in it and the
// numbers it contacted; a chosen device shows SIMs, contacts, SIM changes,
// days of use and its hourly profile.
import { useMemo, useState } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { useCdrAnalysis } from './useCdrAnalysis';
import { deviceTotals, type DeviceAnalyticsEntry, type SimChangeEvent } from './analytics/deviceAnalytics';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { CdrTable, useChoosingTable, type CdrColumn, type ChoosingTableState } from './CdrTable';
import { CdrPanel, dateOrNA, RankMark, StatCards, ViewHeader } from './CdrViewKit';
import { exportFileLabel, fileSafe } from './exportFileLabel';
import { HourlyBars } from './HourlyBars';
import { detailPeakHours } from './peakHours';
import type { SortState, SortValue } from './tableSort';

type DeviceKey = 'imei' | 'records' | 'sims' | 'contacts' | 'firstSeen' | 'lastSeen';
const FIRST_SORT: SortState<DeviceKey> = { key: 'records', dir: 'desc' };
const COLUMNS: Array<CdrColumn<DeviceAnalyticsEntry, DeviceKey>> = [
  { key: 'imei', label: 'IMEI', mono: true, cell: (d, i) => <><RankMark index={i} />{d.imei}</> },
  { key: 'records', label: 'Records', cell: (d) => d.recordCount },
  { key: 'sims', label: 'Unique SIMs Used', cell: (d) => d.associatedSims.length },
  { key: 'contacts', label: 'Unique Contacts Made', cell: (d) => d.contactedParties.length },
  { key: 'firstSeen', label: 'First Seen', cell: (d) => dateOrNA(d.firstSeen) },
  { key: 'lastSeen', label: 'Last Seen', cell: (d) => dateOrNA(d.lastSeen) },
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

const CHANGE_COLUMNS: Array<CdrColumn<SimChangeEvent>> = [
  { key: 'timestamp', label: 'Timestamp of Change', cell: (c) => dateOrNA(c.timestamp) },
  { key: 'previous', label: 'Previous SIM', mono: true, cell: (c) => c.previousSim || 'N/A (First SIM)' },
  { key: 'new', label: 'New SIM', mono: true, cell: (c) => c.newSim },
];
const DATE_COLUMNS: Array<CdrColumn<string>> = [{ key: 'date', label: 'Date of Use', cell: dayDisplay }];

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
  const exportDates = () =>
    downloadCsvOrAlert(`imei_usage_dates_${imei}_${base}.csv`, dates.map((d) => [dayDisplay(d)]), ['Date of Use'], 'No usage dates to export for this IMEI.');
  const exportChanges = () =>
    downloadCsvOrAlert(
      `imei_sim_change_history_${imei}_${base}.csv`,
      changes.map((c) => [dateOrNA(c.timestamp), c.previousSim || 'N/A (First SIM seen)', c.newSim]),
      ['Timestamp of Change', 'Previous SIM', 'New SIM'],
      'No SIM change history to export for this IMEI.',
    );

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
        <CdrPanel
          as="div"
          data={{ 'data-sim-changes': '' }}
          title="SIM Card Change History"
          subtitle={plural(changes.length, 'change detected', 'changes detected')}
          action={{ text: 'Export Changes', onClick: exportChanges }}
          empty={changes.length === 0 ? 'No SIM changes recorded for this IMEI.' : null}
        >
          <CdrTable columns={CHANGE_COLUMNS} rows={changes} rowKey={(_c, i) => i} pageSize={5} page={changePage} onPage={setChangePage} />
        </CdrPanel>
        <CdrPanel
          as="div"
          data={{ 'data-usage-dates': '' }}
          title="IMEI Usage Dates"
          subtitle={plural(dates.length, 'unique day of activity', 'unique days of activity')}
          action={{ text: 'Export Dates', onClick: exportDates }}
          empty={dates.length === 0 ? 'No usage dates recorded for this IMEI.' : null}
        >
          <CdrTable columns={DATE_COLUMNS} rows={dates} rowKey={(d) => d} pageSize={10} page={datePage} onPage={setDatePage} />
        </CdrPanel>
      </div>
      <CdrPanel
        as="div"
        style={{ marginTop: '1rem' }}
        title="Hourly Activity Pattern"
        subtitle="Activity distribution across 24 hours"
        action={{ text: 'Export Activity', onClick: exportActivity }}
        empty={counts.every((c) => c === 0) ? 'No hourly activity data for this IMEI.' : null}
      >
        <HourlyBars data={device.hourlyBreakdown} dataKey="callCount" name="Activity Count" fill="#8b5cf6" />
        <p>
          <strong>Peak Activity Hours:</strong> {detailPeakHours(counts)}
        </p>
      </CdrPanel>
    </section>
  );
}

export function DeviceAnalysisView(_props: ViewProps) {
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const analysis = useCdrAnalysis('deviceAnalyticsData');
  const table = useChoosingTable(analysis.value, FIRST_SORT, deviceValue);
  const devices = table.sorted;

  return (
    <CdrAnalysisFrame
      view="deviceAnalysis"
      loadingText="Analyzing device data..."
      noFiles={{ text: 'Please upload CDR files to analyze device activity.' }}
      selectorTitle="Select Files for Device Analysis"
      analysis={analysis}
      empty={{
        when: devices.length === 0,
        title: 'No Device Data',
        message: 'No IMEI data found in the selected records, or no records match current filters.',
        suggestions: ['Try selecting different files', 'Check if files contain IMEI data', 'Adjust filter criteria'],
      }}
    >
      {() => <DeviceList devices={devices} table={table.props} />}
    </CdrAnalysisFrame>
  );
}

function DeviceList({ devices, table }: { devices: DeviceAnalyticsEntry[]; table: ChoosingTableState<DeviceKey> }) {
  const { uploadedFiles, filesToAnalyze, activeFileTabId } = useCDRContext();
  const base = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const totals = deviceTotals(devices);
  const detail = table.chosen.key ? devices.find((d) => d.imei === table.chosen.key) : undefined;
  const exportList = () =>
    downloadCSV(
      `device_imei_summary_${base}.csv`,
      devices.map((d) => [d.imei, d.recordCount, d.associatedSims.length, d.contactedParties.length, dateOrNA(d.firstSeen), dateOrNA(d.lastSeen)]),
      ['IMEI', 'Records', 'Unique SIMs', 'Unique Contacts', 'First Seen', 'Last Seen'],
    );

  return (
    <>
      <ViewHeader
        title="Device (IMEI) Analysis"
        subtitle={`Comprehensive device tracking and analysis across ${devices.length} unique IMEIs`}
        actions={<button type="button" className="btn btn-small btn-primary" onClick={exportList}>Export IMEI List</button>}
      />
      <StatCards
        items={[
          ['Total Records', totals.records.toLocaleString('en-US')],
          ['Unique Devices', totals.devices],
          ['Total SIMs', totals.sims],
          ['Total Contacts', totals.contacts],
          ['Avg SIMs/Device', totals.simsPerDevice.toFixed(1)],
        ]}
      />
      <section className="card cdrv-table-wrap">
        <h3>Device List</h3>
        <CdrTable
          name="devices"
          columns={COLUMNS}
          rows={devices}
          rowKey={(d) => d.imei}
          {...table}
          pageSize={10}
          pagerText={(current, pages) => `Page ${current} of ${pages} (Total: ${devices.length} IMEIs)`}
          pagerAlways
        />
      </section>
      {detail && <DeviceDetail key={detail.imei} device={detail} base={base} />}
    </>
  );
}

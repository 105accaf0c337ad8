// "Device Swaps": SIMs seen in several handsets and handsets seen with several
// SIMs, with their histories and CSV exports.
import { Fragment, useMemo, useState } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { SortHeader } from '../base/viewKit';
import type { ViewProps } from '../base/viewTypes';
import { exportFileLabel, useCDRContext, useCdrAnalysis, type DeviceAnalyticsEntry, type SimCardAnalyticsEntry } from '../cdr';
import {
  DEVICE_DETAIL_HEADERS, DEVICE_LIST_HEADERS, deviceDetailRows, deviceListRows, nextSwapSort, SIM_DETAIL_HEADERS, SIM_LIST_HEADERS, simDetailRows,
  simListRows, sortDevices, sortSims, swappingDevices, swappingSims, swapSummary, type DeviceSortKey, type SimSortKey, type SwapSort,
} from './deviceSwaps';
import { Pager } from './toolsKit';
import './tools.css';

const when = (d: Date | null) => (d ? formatDateTime(d) : 'N/A');
const MARKS = ['tools-gold', 'tools-silver', 'tools-bronze'];
const PAGE = 10;
const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'} detected`;

function usePaged<T>(rows: T[]) {
  const [page, setPage] = useState(1);
  const pages = Math.max(1, Math.ceil(rows.length / PAGE));
  const current = Math.min(page, pages);
  return { current, pages, setPage, slice: rows.slice((current - 1) * PAGE, current * PAGE) };
}

function Head<K extends string>({ cols, sort, onSort }: { cols: Array<[K, string]>; sort: SwapSort<K>; onSort: (k: K) => void }) {
  return (
    <thead>
      <tr>{cols.map(([k, h]) => <SortHeader key={k} className="tools-sortable" label={h} k={k} sort={sort} onSort={onSort} />)}</tr>
    </thead>
  );
}

const NO_SIMS: SimCardAnalyticsEntry[] = [];
const NO_DEVICES: DeviceAnalyticsEntry[] = [];

export function DeviceSwapsView(_props: ViewProps) {
  const { isLoading, error, uploadedFiles, filesToAnalyze, activeFileTabId } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const simRun = useCdrAnalysis('simCardAnalytics');
  const deviceRun = useCdrAnalysis('deviceAnalyticsData');
  const simCardAnalytics = simRun.value ?? NO_SIMS;
  const deviceAnalyticsData = deviceRun.value ?? NO_DEVICES;
  const sims = useMemo(() => swappingSims(simCardAnalytics), [simCardAnalytics]);
  const devices = useMemo(() => swappingDevices(deviceAnalyticsData), [deviceAnalyticsData]);
  const [simSort, setSimSort] = useState<SwapSort<SimSortKey>>({ key: 'imeiChangeCount', dir: 'desc' });
  const [devSort, setDevSort] = useState<SwapSort<DeviceSortKey>>({ key: 'simChangeCount', dir: 'desc' });
  const [openSim, setOpenSim] = useState<string | null>(null);
  const [openDev, setOpenDev] = useState<string | null>(null);
  const sortedSims = useMemo(() => sortSims(sims, simSort), [sims, simSort]);
  const sortedDevs = useMemo(() => sortDevices(devices, devSort), [devices, devSort]);
  const simPage = usePaged(sortedSims);
  const devPage = usePaged(sortedDevs);

  let notice: string | null = null;
  if (isLoading) return <LoadingSpinner message="Detecting device swaps..." />;
  if (!simRun.value || !deviceRun.value) return <LoadingSpinner message={`Detecting device swaps... ${Math.round(((simRun.progress + deviceRun.progress) / 2) * 100)}%`} />;
  if (error) notice = error;
  else if (uploadedFiles.length === 0) notice = 'Please upload CDR files.';
  else if (filesToAnalyze.length === 0) notice = "Please select files in 'Filter Controls'.";
  else if (simCardAnalytics.length === 0 && deviceAnalyticsData.length === 0) notice = 'No SIM or IMEI data found for swap analysis.';
  const label = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const summary = swapSummary(sims, devices);

  const simDetails = (s: SimCardAnalyticsEntry) => (
    <div className="tools-details">
      <h4>SIM Details</h4>
      <div className="tools-two">
        <div>
          <strong>Associated IMEIs ({s.associatedImeis.length})</strong>
          <ul>
            {s.associatedImeis.slice(0, 5).map((i) => <li key={i.imei}>{i.imei} — {i.count} records, First: {when(i.firstSeen)}, Last: {when(i.lastSeen)}</li>)}
          </ul>
          {s.associatedImeis.length > 5 && <p className="small muted">...and {s.associatedImeis.length - 5} more IMEIs</p>}
        </div>
        <div>
          <strong>IMEI Change History ({s.imeiChangeHistory.length})</strong>
          <ul>
            {s.imeiChangeHistory.slice(0, 5).map((c, k) => <li key={k}>{when(c.timestamp)}: {c.previousImei || 'N/A'} → {c.newImei}</li>)}
          </ul>
          {s.imeiChangeHistory.length > 5 && <p className="small muted">...and {s.imeiChangeHistory.length - 5} more changes</p>}
        </div>
      </div>
      <button type="button" className="btn btn-small" onClick={() => downloadCSV(`sim_swap_details_${fileSafeName(s.simIdentifier)}_${label}.csv`, simDetailRows(s), SIM_DETAIL_HEADERS)}>Export Details</button>
    </div>
  );
  const devDetails = (d: DeviceAnalyticsEntry) => (
    <div className="tools-details">
      <h4>Device Details</h4>
      <div className="tools-two">
        <div>
          <strong>Associated SIMs ({d.associatedSims.length})</strong>
          <ul>
            {d.associatedSims.slice(0, 5).map((s) => <li key={s.simIdentifier}>{s.simIdentifier} ({s.type}) — {s.count} records, First: {when(s.firstSeen)}, Last: {when(s.lastSeen)}</li>)}
          </ul>
          {d.associatedSims.length > 5 && <p className="small muted">...and {d.associatedSims.length - 5} more SIMs</p>}
        </div>
        <div>
          <strong>SIM Change History ({d.simChangeHistory.length})</strong>
          <ul>
            {d.simChangeHistory.slice(0, 5).map((c, k) => <li key={k}>{when(c.timestamp)}: {c.previousSim || 'N/A'} → {c.newSim}</li>)}
          </ul>
          {d.simChangeHistory.length > 5 && <p className="small muted">...and {d.simChangeHistory.length - 5} more changes</p>}
        </div>
      </div>
      <button type="button" className="btn btn-small" onClick={() => downloadCSV(`device_swap_details_${fileSafeName(d.imei)}_${label}.csv`, deviceDetailRows(d), DEVICE_DETAIL_HEADERS)}>Export Details</button>
    </div>
  );

  return (
    <div className="tools-view" data-testid="device-swaps-view">
      <h2>Device & SIM Swap Detection</h2>
      <p className="muted">Identify SIM cards used in multiple devices and devices used with multiple SIM cards</p>
      {notice ? <p className="tools-warning">{notice}</p> : (
        <>
          <div className="tools-cards">
            {([['Swapping SIMs', summary.swappingSims], ['Swapping Devices', summary.swappingDevices], ['Total Swaps', summary.totalSwaps],
              ['Avg IMEIs/SIM', summary.avgImeisPerSim]] as const).map(([l, v]) => (
              <div key={l} className="card tools-stat"><div className="tools-stat-label">{l}</div><div className="tools-stat-value">{v}</div></div>
            ))}
          </div>
          <section className="card tools-section">
            <div className="tools-section-head">
              <h3>SIMs Used in Multiple Devices <span className="muted small">{plural(sims.length, 'SIM')}</span></h3>
              {sims.length > 0 && <button type="button" className="btn btn-small" onClick={() => downloadCSV(`sim_device_swaps_summary_${label}.csv`, simListRows(sortedSims), SIM_LIST_HEADERS)}>Export List</button>}
            </div>
            {sims.length === 0 ? <p className="muted">No SIMs found to be used in multiple devices based on current filters.</p> : (
              <>
                <div className="tools-table-wrap">
                  <table className="tools-table" data-testid="swap-sims">
                    <Head cols={[['simIdentifier', 'SIM Identifier'], ['type', 'Type'], ['recordCount', 'Total Records'], ['associatedImeiCount', '# Unique IMEIs'],
                      ['imeiChangeCount', '# IMEI Changes'], ['firstSeenOverall', 'First Seen'], ['lastSeenOverall', 'Last Seen']]} sort={simSort}
                    onSort={(k) => { setSimSort((s) => nextSwapSort(s, k)); simPage.setPage(1); }} />
                    <tbody>
                      {simPage.slice.map((s, i) => (
                        <Fragment key={s.simIdentifier}>
                          <tr className={`tools-clickable ${MARKS[i] ?? ''}`} onClick={() => setOpenSim((o) => (o === s.simIdentifier ? null : s.simIdentifier))}>
                            <td>{s.simIdentifier}</td><td>{s.type}</td><td>{s.recordCount}</td><td>{s.associatedImeis.length}</td><td>{s.imeiChangeHistory.length}</td>
                            <td>{when(s.firstSeenOverall)}</td><td>{when(s.lastSeenOverall)}</td>
                          </tr>
                          {openSim === s.simIdentifier && <tr><td colSpan={7}>{simDetails(s)}</td></tr>}
                        </Fragment>
                      ))}
                    </tbody>
                  </table>
                </div>
                <Pager page={simPage.current} pages={simPage.pages} onPage={simPage.setPage} />
              </>
            )}
          </section>
          <section className="card tools-section">
            <div className="tools-section-head">
              <h3>Devices (IMEIs) Used with Multiple SIMs <span className="muted small">{plural(devices.length, 'device')}</span></h3>
              {devices.length > 0 && <button type="button" className="btn btn-small" onClick={() => downloadCSV(`device_sim_swaps_summary_${label}.csv`, deviceListRows(sortedDevs), DEVICE_LIST_HEADERS)}>Export List</button>}
            </div>
            {devices.length === 0 ? <p className="muted">No devices found to be used with multiple SIMs based on current filters.</p> : (
              <>
                <div className="tools-table-wrap">
                  <table className="tools-table" data-testid="swap-devices">
                    <Head cols={[['imei', 'IMEI'], ['recordCount', 'Total Records'], ['associatedSimCount', '# Unique SIMs'], ['simChangeCount', '# SIM Changes'],
                      ['firstSeen', 'First Seen'], ['lastSeen', 'Last Seen']]} sort={devSort}
                    onSort={(k) => { setDevSort((s) => nextSwapSort(s, k)); devPage.setPage(1); }} />
                    <tbody>
                      {devPage.slice.map((d, i) => (
                        <Fragment key={d.imei}>
                          <tr className={`tools-clickable ${MARKS[i] ?? ''}`} onClick={() => setOpenDev((o) => (o === d.imei ? null : d.imei))}>
                            <td>{d.imei}</td><td>{d.recordCount}</td><td>{d.associatedSims.length}</td><td>{d.simChangeHistory.length}</td>
                            <td>{when(d.firstSeen)}</td><td>{when(d.lastSeen)}</td>
                          </tr>
                          {openDev === d.imei && <tr><td colSpan={6}>{devDetails(d)}</td></tr>}
                        </Fragment>
                      ))}
                    </tbody>
                  </table>
                </div>
                <Pager page={devPage.current} pages={devPage.pages} onPage={devPage.setPage} />
              </>
            )}
          </section>
        </>
      )}
    </div>
  );
}

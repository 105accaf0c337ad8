// "Device Swaps": SIMs seen in several handsets and handsets seen with several
// SIMs, with their histories and CSV exports.
import { useMemo, useState, type ReactNode } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, fileSafeName } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { exportFileLabel, useCDRContext, useCdrAnalysis, type DeviceAnalyticsEntry, type SimCardAnalyticsEntry } from '../cdr';
import {
  DEVICE_DETAIL_HEADERS, DEVICE_LIST_HEADERS, deviceDetailRows, deviceListRows, nextSwapSort, SIM_DETAIL_HEADERS, SIM_LIST_HEADERS, simDetailRows,
  simListRows, sortDevices, sortSims, swappingDevices, swappingSims, swapSummary, type DeviceSortKey, type SimSortKey, type SwapSort,
} from './deviceSwaps';
import { Pager, StatTiles, ToolsSection, ToolsTable, usePaged, type ToolsColumn } from './toolsKit';
import './tools.css';

const when = (d: Date | null) => (d ? formatDateTime(d) : 'N/A');
const MARKS = ['tools-gold', 'tools-silver', 'tools-bronze'];
const PAGE = 10;
const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'} detected`;

const SIM_COLUMNS: ToolsColumn<SimCardAnalyticsEntry, SimSortKey>[] = [
  { label: 'SIM Identifier', sortKey: 'simIdentifier', cell: (s) => s.simIdentifier },
  { label: 'Type', sortKey: 'type', cell: (s) => s.type },
  { label: 'Total Records', sortKey: 'recordCount', cell: (s) => s.recordCount },
  { label: '# Unique IMEIs', sortKey: 'associatedImeiCount', cell: (s) => s.associatedImeis.length },
  { label: '# IMEI Changes', sortKey: 'imeiChangeCount', cell: (s) => s.imeiChangeHistory.length },
  { label: 'First Seen', sortKey: 'firstSeenOverall', cell: (s) => when(s.firstSeenOverall) },
  { label: 'Last Seen', sortKey: 'lastSeenOverall', cell: (s) => when(s.lastSeenOverall) },
];
const DEVICE_COLUMNS: ToolsColumn<DeviceAnalyticsEntry, DeviceSortKey>[] = [
  { label: 'IMEI', sortKey: 'imei', cell: (d) => d.imei },
  { label: 'Total Records', sortKey: 'recordCount', cell: (d) => d.recordCount },
  { label: '# Unique SIMs', sortKey: 'associatedSimCount', cell: (d) => d.associatedSims.length },
  { label: '# SIM Changes', sortKey: 'simChangeCount', cell: (d) => d.simChangeHistory.length },
  { label: 'First Seen', sortKey: 'firstSeen', cell: (d) => when(d.firstSeen) },
  { label: 'Last Seen', sortKey: 'lastSeen', cell: (d) => when(d.lastSeen) },
];

/** The opened detail of a SIM or a handset: its two lists side by side and its export. */
function SwapDetails({ heading, onExport, children }: { heading: string; onExport: () => void; children: ReactNode }) {
  return (
    <div className="tools-details">
      <h4>{heading}</h4>
      <div className="tools-two">{children}</div>
      <button type="button" className="btn btn-small" onClick={onExport}>Export Details</button>
    </div>
  );
}

/** A titled list of its first five items and how many more there are. */
function FirstFive<T>({ title, items, unit, render }: { title: string; items: readonly T[]; unit: string; render: (item: T) => ReactNode }) {
  return (
    <div>
      <strong>{title} ({items.length})</strong>
      <ul>{items.slice(0, 5).map((x, k) => <li key={k}>{render(x)}</li>)}</ul>
      {items.length > 5 && <p className="small muted">...and {items.length - 5} more {unit}</p>}
    </div>
  );
}

/**
 * One list of swaps: its heading and export, the table sorted by a clicked
 * head (back to page 1), the three top rows marked, and a row's detail opened
 * under it by a click.
 */
function SwapSection<T, K extends string>({ title, count, testId, items, columns, firstSort, sortItems, idOf, details, emptyText, onExport }: {
  title: string;
  count: string;
  testId: string;
  items: T[];
  columns: ToolsColumn<T, K>[];
  firstSort: SwapSort<K>;
  sortItems: (items: T[], sort: SwapSort<K>) => T[];
  idOf: (item: T) => string;
  details: (item: T) => ReactNode;
  emptyText: string;
  onExport: (sorted: T[]) => void;
}) {
  const [sort, setSort] = useState(firstSort);
  const [open, setOpen] = useState<string | null>(null);
  const sorted = useMemo(() => sortItems(items, sort), [items, sort, sortItems]);
  const page = usePaged(sorted, PAGE);
  return (
    <ToolsSection title={<>{title} <span className="muted small">{count}</span></>}
      actions={items.length > 0 && <button type="button" className="btn btn-small" onClick={() => onExport(sorted)}>Export List</button>}>
      {items.length === 0 ? <p className="muted">{emptyText}</p> : (
        <>
          <ToolsTable testId={testId} columns={columns} rows={page.slice} rowKey={idOf} sort={sort}
            onSort={(k) => { setSort((s) => nextSwapSort(s, k)); page.setPage(1); }}
            rowProps={(x, i) => ({ className: `tools-clickable ${MARKS[i] ?? ''}`, onClick: () => setOpen((o) => (o === idOf(x) ? null : idOf(x))) })}
            detail={(x) => open === idOf(x) && <tr><td colSpan={columns.length}>{details(x)}</td></tr>} />
          <Pager page={page.current} pages={page.pages} onPage={page.setPage} />
        </>
      )}
    </ToolsSection>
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
    <SwapDetails heading="SIM Details" onExport={() => downloadCSV(`sim_swap_details_${fileSafeName(s.simIdentifier)}_${label}.csv`, simDetailRows(s), SIM_DETAIL_HEADERS)}>
      <FirstFive title="Associated IMEIs" items={s.associatedImeis} unit="IMEIs"
        render={(i) => <>{i.imei} — {i.count} records, First: {when(i.firstSeen)}, Last: {when(i.lastSeen)}</>} />
      <FirstFive title="IMEI Change History" items={s.imeiChangeHistory} unit="changes" render={(c) => <>{when(c.timestamp)}: {c.previousImei || 'N/A'} → {c.newImei}</>} />
    </SwapDetails>
  );
  const devDetails = (d: DeviceAnalyticsEntry) => (
    <SwapDetails heading="Device Details" onExport={() => downloadCSV(`device_swap_details_${fileSafeName(d.imei)}_${label}.csv`, deviceDetailRows(d), DEVICE_DETAIL_HEADERS)}>
      <FirstFive title="Associated SIMs" items={d.associatedSims} unit="SIMs"
        render={(s) => <>{s.simIdentifier} ({s.type}) — {s.count} records, First: {when(s.firstSeen)}, Last: {when(s.lastSeen)}</>} />
      <FirstFive title="SIM Change History" items={d.simChangeHistory} unit="changes" render={(c) => <>{when(c.timestamp)}: {c.previousSim || 'N/A'} → {c.newSim}</>} />
    </SwapDetails>
  );

  return (
    <div className="tools-view" data-testid="device-swaps-view">
      <h2>Device & SIM Swap Detection</h2>
      <p className="muted">Identify SIM cards used in multiple devices and devices used with multiple SIM cards</p>
      {notice ? <p className="tools-warning">{notice}</p> : (
        <>
          <StatTiles items={[['Swapping SIMs', summary.swappingSims], ['Swapping Devices', summary.swappingDevices], ['Total Swaps', summary.totalSwaps],
            ['Avg IMEIs/SIM', summary.avgImeisPerSim]]} />
          <SwapSection title="SIMs Used in Multiple Devices" count={plural(sims.length, 'SIM')} testId="swap-sims" items={sims} columns={SIM_COLUMNS}
            firstSort={{ key: 'imeiChangeCount', dir: 'desc' }} sortItems={sortSims} idOf={(s) => s.simIdentifier} details={simDetails}
            emptyText="No SIMs found to be used in multiple devices based on current filters."
            onExport={(sorted) => downloadCSV(`sim_device_swaps_summary_${label}.csv`, simListRows(sorted), SIM_LIST_HEADERS)} />
          <SwapSection title="Devices (IMEIs) Used with Multiple SIMs" count={plural(devices.length, 'device')} testId="swap-devices" items={devices}
            columns={DEVICE_COLUMNS} firstSort={{ key: 'simChangeCount', dir: 'desc' }} sortItems={sortDevices} idOf={(d) => d.imei} details={devDetails}
            emptyText="No devices found to be used with multiple SIMs based on current filters."
            onExport={(sorted) => downloadCSV(`device_sim_swaps_summary_${label}.csv`, deviceListRows(sorted), DEVICE_LIST_HEADERS)} />
        </>
      )}
    </div>
  );
}

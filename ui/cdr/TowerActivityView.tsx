// "Tower Activity": every cell of the filtered CDRs with its traffic, parties
// and active period; a chosen cell shows its hourly profile and its place.
import { useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { GoogleMapView } from '../maps';
import { useCDRContext } from './CDRContext';
import { useCdrAnalysis } from './useCdrAnalysis';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { CellTowerActivity } from './cdrAnalytics';
import { cdrViewState, dateOrNA, Pager, SortHead, UPLOAD_SUGGESTION, ViewHeader } from './CdrViewKit';
import { fileSafe } from './exportFileLabel';
import { detailPeakHours } from './peakHours';
import { nextSortState, pageSlice, pagesOf, sortRows, type SortState, type SortValue } from './tableSort';

type TowerKey = 'id' | 'address' | 'records' | 'duration' | 'aParties' | 'bParties' | 'firstSeen' | 'lastSeen';
const PAGE_SIZE = 10;
const minutes = (t: CellTowerActivity) => Math.round(t.totalCallDuration / 60);

function towerValue(t: CellTowerActivity, k: TowerKey): SortValue {
  switch (k) {
    case 'id': return t.id;
    case 'address': return t.address || null;
    case 'records': return t.recordCount;
    case 'duration': return minutes(t);
    case 'aParties': return t.uniqueAParties.size;
    case 'bParties': return t.uniqueBParties.size;
    case 'firstSeen': return t.firstSeen;
    case 'lastSeen': return t.lastSeen;
  }
}

const COLUMNS: Array<[TowerKey, string]> = [
  ['id', 'Tower ID (LAC-CID)'], ['address', 'Address'], ['records', 'Records'], ['duration', 'Total Duration (min)'],
  ['aParties', 'Unique A-Parties'], ['bParties', 'Unique B-Parties (via Tower)'], ['firstSeen', 'First Seen'], ['lastSeen', 'Last Seen'],
];

const hasCoordinates = (t: CellTowerActivity) =>
  typeof t.latitude === 'number' && typeof t.longitude === 'number' && !Number.isNaN(t.latitude) && !Number.isNaN(t.longitude) && t.latitude !== 0 && t.longitude !== 0;

export function TowerActivityDetail({ tower }: { tower: CellTowerActivity }) {
  const counts = tower.hourlyBreakdown.map((h) => h.callCount);
  const empty = counts.every((c) => c === 0);
  const chart = tower.hourlyBreakdown.map((h) => ({ name: h.name, calls: h.callCount, minutes: Math.round((h.totalDuration / 60) * 10) / 10 }));
  const exportActivity = () =>
    downloadCSV(
      `tower_hourly_activity_${fileSafe(tower.lac)}-${fileSafe(tower.cid)}.csv`,
      tower.hourlyBreakdown.map((h) => [h.name, h.callCount, h.totalDuration]),
      ['Hour', 'Call Count', 'Total Duration (s)'],
    );
  return (
    <div className="cdrv-grid2" data-tower-detail={tower.id}>
      <section className="card">
        <ViewHeader
          title={`Hourly Activity for Tower: ${tower.id}`}
          actions={<button type="button" className="btn btn-small" onClick={exportActivity}>Export Activity</button>}
        />
        {empty ? (
          <p className="cdrv-muted">No hourly activity data for this tower.</p>
        ) : (
          <>
            <div className="cdrv-chart">
              <ResponsiveContainer width="100%" height="100%">
                <BarChart data={chart} margin={{ top: 10, right: 10, left: 0, bottom: 0 }}>
                  <CartesianGrid strokeDasharray="3 3" />
                  <XAxis dataKey="name" fontSize={10} interval={1} />
                  <YAxis yAxisId="calls" allowDecimals={false} fontSize={11} label={{ value: 'Call Count', angle: -90, position: 'insideLeft', fontSize: 11 }} />
                  <YAxis yAxisId="minutes" orientation="right" fontSize={11} tickFormatter={(v: number) => `${v}m`} label={{ value: 'Total Duration (min)', angle: 90, position: 'insideRight', fontSize: 11 }} />
                  <Tooltip formatter={(v, name) => (name === 'Total Duration (min)' ? [`${v} min`, name] : [v, name])} />
                  <Legend />
                  <Bar yAxisId="calls" dataKey="calls" name="Call Count" fill="#3b82f6" />
                  <Bar yAxisId="minutes" dataKey="minutes" name="Total Duration (min)" fill="#10b981" />
                </BarChart>
              </ResponsiveContainer>
            </div>
            <p>
              <strong>Peak Activity:</strong> {detailPeakHours(counts)}
            </p>
          </>
        )}
      </section>
      <section className="card">
        {hasCoordinates(tower) ? (
          <GoogleMapView
            center={{ lat: tower.latitude!, lng: tower.longitude! }}
            zoom={14}
            markers={[
              {
                id: tower.id,
                position: { lat: tower.latitude!, lng: tower.longitude! },
                title: `Tower: ${tower.id}`,
                infoContent: `Tower: ${tower.id}\nAddress: ${tower.address || 'N/A'}`,
              },
            ]}
            containerStyle={{ width: '100%', height: '340px' }}
          />
        ) : (
          <p className="cdrv-muted">No coordinates available for this tower.</p>
        )}
      </section>
    </div>
  );
}

export function TowerActivityView(_props: ViewProps) {
  const { isLoading, error, uploadedFiles } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const { value: cellTowerAnalytics, progress } = useCdrAnalysis('cellTowerAnalytics');
  const [sort, setSort] = useState<SortState<TowerKey>>({ key: 'records', dir: 'desc' });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  const towers = useMemo(() => sortRows(cellTowerAnalytics ?? [], sort, towerValue), [cellTowerAnalytics, sort]);

  const state = cdrViewState({
    isLoading,
    loadingText: 'Analyzing tower activity...',
    error,
    hasFiles: uploadedFiles.length > 0,
    noFilesText: 'Please upload CDR files to analyze tower activity.',
    noFilesSuggestions: [UPLOAD_SUGGESTION, 'Files should contain tower location data'],
  });
  if (state) return <div className="cdrv">{state}</div>;
  if (!cellTowerAnalytics) return <div className="cdrv"><LoadingSpinner message={`Analyzing tower activity... ${Math.round(progress * 100)}%`} /></div>;
  if (towers.length === 0) {
    return (
      <div className="cdrv">
        <AlertPanel
          type="info"
          title="No Tower Data"
          message="No cell tower data found in selected records."
          suggestions={['Try selecting different files', 'Check if files contain tower location information', 'Adjust filter criteria']}
        />
      </div>
    );
  }

  const pages = pagesOf(towers.length, PAGE_SIZE);
  const current = Math.min(page, pages);
  const detail = selected ? towers.find((t) => t.id === selected) : undefined;
  const onSort = (k: TowerKey) => {
    setSort((s) => nextSortState(s, k));
    setPage(1);
    setSelected(null);
  };
  const exportList = () =>
    downloadCSV(
      'tower_activity_summary.csv',
      towers.map((t) => [t.id, t.address || 'N/A', t.recordCount, minutes(t), t.uniqueAParties.size, t.uniqueBParties.size, dateOrNA(t.firstSeen), dateOrNA(t.lastSeen)]),
      ['Tower ID (LAC-CID)', 'Address', 'Records', 'Total Duration (min)', 'Unique A-Parties', 'Unique B-Parties', 'First Seen', 'Last Seen'],
    );

  return (
    <div className="cdrv" data-view="towerActivity">
      <ViewHeader
        title="Tower Activity Analysis"
        subtitle={`Showing ${towers.length} unique cell towers. Click on a tower to see its hourly activity breakdown.`}
        actions={<button type="button" className="btn btn-small btn-primary" onClick={exportList}>Export Towers List</button>}
      />
      <section className="card cdrv-table-wrap">
        <table className="cdrv-table" data-table="towers">
          <thead>
            <tr>
              {COLUMNS.map(([k, label]) => (
                <SortHead key={k} k={k} label={label} sort={sort} onSort={onSort} />
              ))}
            </tr>
          </thead>
          <tbody>
            {pageSlice(towers, current, PAGE_SIZE).map((t) => (
              <tr key={t.id} className="cdrv-clickable" aria-selected={t.id === selected} onClick={() => setSelected(t.id === selected ? null : t.id)}>
                <td className="cdrv-mono">{t.id}</td>
                <td>{t.address || 'N/A'}</td>
                <td>{t.recordCount}</td>
                <td>{minutes(t)}</td>
                <td>{t.uniqueAParties.size}</td>
                <td>{t.uniqueBParties.size}</td>
                <td>{dateOrNA(t.firstSeen)}</td>
                <td>{dateOrNA(t.lastSeen)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <Pager page={current} pages={pages} onPage={setPage} />
      </section>
      {detail && <TowerActivityDetail tower={detail} />}
    </div>
  );
}

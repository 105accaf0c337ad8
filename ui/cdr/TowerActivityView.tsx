// "Tower Activity": every cell of the filtered CDRs with its traffic, parties
// and active period; a chosen cell shows its hourly profile and its place.
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { GoogleMapView } from '../maps';
import { useCdrAnalysis } from './useCdrAnalysis';
import type { CellTowerActivity } from './cdrAnalytics';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { CdrTable, useChoosingTable, type CdrColumn } from './CdrTable';
import { CdrPanel, dateOrNA, UPLOAD_SUGGESTION, ViewHeader } from './CdrViewKit';
import { fileSafe } from './exportFileLabel';
import { detailPeakHours } from './peakHours';
import type { SortState, SortValue } from './tableSort';

type TowerKey = 'id' | 'address' | 'records' | 'duration' | 'aParties' | 'bParties' | 'firstSeen' | 'lastSeen';
const PAGE_SIZE = 10;
const FIRST_SORT: SortState<TowerKey> = { key: 'records', dir: 'desc' };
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

const COLUMNS: Array<CdrColumn<CellTowerActivity, TowerKey>> = [
  { key: 'id', label: 'Tower ID (LAC-CID)', mono: true, cell: (t) => t.id },
  { key: 'address', label: 'Address', cell: (t) => t.address || 'N/A' },
  { key: 'records', label: 'Records', cell: (t) => t.recordCount },
  { key: 'duration', label: 'Total Duration (min)', cell: minutes },
  { key: 'aParties', label: 'Unique A-Parties', cell: (t) => t.uniqueAParties.size },
  { key: 'bParties', label: 'Unique B-Parties (via Tower)', cell: (t) => t.uniqueBParties.size },
  { key: 'firstSeen', label: 'First Seen', cell: (t) => dateOrNA(t.firstSeen) },
  { key: 'lastSeen', label: 'Last Seen', cell: (t) => dateOrNA(t.lastSeen) },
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
      <CdrPanel
        className="card"
        title={`Hourly Activity for Tower: ${tower.id}`}
        action={{ text: 'Export Activity', onClick: exportActivity }}
        empty={empty ? 'No hourly activity data for this tower.' : null}
      >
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
      </CdrPanel>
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
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const analysis = useCdrAnalysis('cellTowerAnalytics');
  const table = useChoosingTable(analysis.value, FIRST_SORT, towerValue);
  const towers = table.sorted;
  const detail = table.chosen ? towers.find((t) => t.id === table.chosen) : undefined;
  const exportList = () =>
    downloadCSV(
      'tower_activity_summary.csv',
      towers.map((t) => [t.id, t.address || 'N/A', t.recordCount, minutes(t), t.uniqueAParties.size, t.uniqueBParties.size, dateOrNA(t.firstSeen), dateOrNA(t.lastSeen)]),
      ['Tower ID (LAC-CID)', 'Address', 'Records', 'Total Duration (min)', 'Unique A-Parties', 'Unique B-Parties', 'First Seen', 'Last Seen'],
    );

  return (
    <CdrAnalysisFrame
      view="towerActivity"
      loadingText="Analyzing tower activity..."
      noFiles={{ text: 'Please upload CDR files to analyze tower activity.', suggestions: [UPLOAD_SUGGESTION, 'Files should contain tower location data'] }}
      analysis={analysis}
      empty={{
        when: towers.length === 0,
        title: 'No Tower Data',
        message: 'No cell tower data found in selected records.',
        suggestions: ['Try selecting different files', 'Check if files contain tower location information', 'Adjust filter criteria'],
      }}
    >
      {() => (
        <>
          <ViewHeader
            title="Tower Activity Analysis"
            subtitle={`Showing ${towers.length} unique cell towers. Click on a tower to see its hourly activity breakdown.`}
            actions={<button type="button" className="btn btn-small btn-primary" onClick={exportList}>Export Towers List</button>}
          />
          <section className="card cdrv-table-wrap">
            <CdrTable
              name="towers"
              columns={COLUMNS}
              rows={towers}
              rowKey={(t) => t.id}
              {...table.props}
              pageSize={PAGE_SIZE}
              pagerAlways
            />
          </section>
          {detail && <TowerActivityDetail tower={detail} />}
        </>
      )}
    </CdrAnalysisFrame>
  );
}

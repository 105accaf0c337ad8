// "CDR Summary": key figures and four charts over the filtered CDRs, peak
// hours, a date-range comparison, CSV per section and a PDF of the dashboard.
import { useEffect, useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, Legend, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { downloadBlob, downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { timesOfFiltered } from './cdrFilters';
import { CdrPanel, dateOrNA, StatCards, ViewHeader } from './CdrViewKit';
import { HourlyBars } from './HourlyBars';
import { CHART_PALETTE, compareRange, computeCdrSummary, shareOfCurrent, SUMMARY_RECORD_LIMIT, summaryTitle, type CountEntry } from './cdrSummary';
import { exportFileLabel } from './exportFileLabel';
import { buildSummaryPdf } from './summaryPdf';

const fmt = (n: number) => n.toLocaleString('en-US');
const REFRESH_CHOICES: Array<[number, string]> = [[10, '10s'], [30, '30s'], [60, '1m'], [300, '5m']];

const csvOrAlert = (name: string, rows: Array<Array<string | number>>, headers: string[]) =>
  downloadCsvOrAlert(name, rows, headers, 'No data to export for this section.');

function percentLabel(props: { cx?: number; cy?: number; midAngle?: number; innerRadius?: number; outerRadius?: number; percent?: number }) {
  const { cx = 0, cy = 0, midAngle = 0, innerRadius = 0, outerRadius = 0, percent = 0 } = props;
  if (percent < 0.04) return null;
  const r = innerRadius + (outerRadius - innerRadius) * 0.55;
  const x = cx + r * Math.cos((-midAngle * Math.PI) / 180);
  const y = cy + r * Math.sin((-midAngle * Math.PI) / 180);
  return (
    <text x={x} y={y} fill="#fff" textAnchor="middle" dominantBaseline="central" fontSize={12} fontWeight={600}>
      {`${Math.round(percent * 100)}%`}
    </text>
  );
}

function PieCard({ title, data, offset, empty, onCsv }: { title: string; data: CountEntry[]; offset: number; empty: string; onCsv: () => void }) {
  return (
    <CdrPanel className="card" data={{ 'data-summary-card': title }} title={title} action={{ text: 'CSV', onClick: onCsv }} empty={data.length === 0 ? empty : null}>
      <div className="cdrv-chart">
        <ResponsiveContainer width="100%" height="100%">
          <PieChart>
            <Pie data={data} dataKey="count" nameKey="name" outerRadius="80%" labelLine={false} label={percentLabel} isAnimationActive={false}>
              {data.map((e, i) => (
                <Cell key={e.name} fill={CHART_PALETTE[(offset + i) % CHART_PALETTE.length]} />
              ))}
            </Pie>
            <Tooltip />
            <Legend />
          </PieChart>
        </ResponsiveContainer>
      </div>
    </CdrPanel>
  );
}

export function CdrSummaryView(_props: ViewProps) {
  const { globallyFilteredRecords, uploadedFiles, activeFileTabId, filesToAnalyze } = useCDRContext();
  const title = summaryTitle(uploadedFiles, filesToAnalyze);
  const base = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const tooMany = globallyFilteredRecords.length > SUMMARY_RECORD_LIMIT;
  const times = useMemo(() => timesOfFiltered(globallyFilteredRecords), [globallyFilteredRecords]);
  const summary = useMemo(
    () => (tooMany || globallyFilteredRecords.length === 0 ? null : computeCdrSummary(globallyFilteredRecords, times)),
    [globallyFilteredRecords, times, tooMany],
  );

  const [stamp, setStamp] = useState(() => new Date());
  const [auto, setAuto] = useState(false);
  const [every, setEvery] = useState(30);
  useEffect(() => {
    if (!auto) return;
    const id = setInterval(() => setStamp(new Date()), every * 1000);
    return () => clearInterval(id);
  }, [auto, every]);

  const [comparing, setComparing] = useState(false);
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const comparison = useMemo(
    () => (summary && from && to ? compareRange(globallyFilteredRecords, times, from, to) : null),
    [summary, from, to, globallyFilteredRecords, times],
  );

  if (uploadedFiles.length === 0) {
    return (
      <div className="cdrv">
        <AlertPanel type="upload" title="Analytics Dashboard" message="Please upload CDR files to view analytics." />
      </div>
    );
  }
  const head = (
    <ViewHeader
      title={title}
      subtitle={
        <>
          Displaying analytics based on the currently selected file(s) and filters.
          <br />
          Last updated: {stamp.toLocaleTimeString()}
          {auto ? ` · Auto-refresh: ${every}s` : ''}
        </>
      }
      actions={
        summary && (
          <>
            <button type="button" className="btn btn-small" title="Manual Refresh" onClick={() => setStamp(new Date())}>
              Refresh
            </button>
            <label className="cdrv-muted">
              <input type="checkbox" checked={auto} onChange={(e) => setAuto(e.target.checked)} /> Auto
            </label>
            {auto && (
              <select aria-label="Auto-refresh interval" value={every} onChange={(e) => setEvery(Number(e.target.value))}>
                {REFRESH_CHOICES.map(([s, l]) => (
                  <option key={s} value={s}>
                    {l}
                  </option>
                ))}
              </select>
            )}
            <button
              type="button"
              className="btn btn-small"
              title="Compare Date Ranges"
              onClick={() => {
                if (comparing) {
                  setFrom('');
                  setTo('');
                }
                setComparing(!comparing);
              }}
            >
              Compare
            </button>
          </>
        )
      }
    />
  );
  if (tooMany) {
    return (
      <div className="cdrv" data-view="summary">
        {head}
        <AlertPanel
          type="warning"
          title="Performance Warning"
          message={`The current dataset (${fmt(globallyFilteredRecords.length)} records) is too large for an interactive dashboard summary. Please apply more specific filters (e.g., date range, specific files) to reduce the number of records below ${fmt(SUMMARY_RECORD_LIMIT)} to view analytics.`}
        />
      </div>
    );
  }
  if (!summary) {
    return (
      <div className="cdrv" data-view="summary">
        {head}
        <AlertPanel type="filter" title="No Data" message="No data available for analytics based on current filters." />
      </div>
    );
  }
  const s = summary;
  const totalMinutes = Math.round(s.durations.total / 60);
  const exportKeyMetrics = () =>
    downloadCSV(
      `summary_key_metrics_${base}.csv`,
      [
        ['Total Records Analyzed', s.totalRecords],
        ['Unique Numbers Involved', s.uniqueNumbers],
        ['Avg. Call Duration (s) (for calls > 0s)', s.durations.avg],
        ['Total Call Duration (s)', s.durations.total],
        ['Total Call Records with Duration', s.durations.count],
        ['Earliest Record Timestamp', dateOrNA(s.earliest)],
        ['Latest Record Timestamp', dateOrNA(s.latest)],
      ],
      ['Metric', 'Value'],
    );
  const exportPdf = async () => {
    try {
      downloadBlob(await buildSummaryPdf(title, s), `dashboard_summary_${base}.pdf`);
    } catch (e) {
      console.error('Dashboard PDF failed:', e);
      window.alert('Error generating PDF. Please try CSV export instead.');
    }
  };

  return (
    <div className="cdrv" data-view="summary">
      {head}
      <div className="cdrv-actions">
        <button type="button" className="btn btn-small" onClick={exportKeyMetrics}>
          Export Key Metrics (CSV)
        </button>
        <button type="button" className="btn btn-small btn-primary" onClick={() => void exportPdf()}>
          Export Dashboard (PDF)
        </button>
      </div>
      {comparing && (
        <section className="card" data-summary-compare="">
          <h3>Date Range Comparison</h3>
          <div className="cdrv-filters">
            <label>
              Comparison From Date
              <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
            </label>
            <label>
              Comparison To Date
              <input type="date" value={to} onChange={(e) => setTo(e.target.value)} />
            </label>
          </div>
          {comparison && (
            <StatCards
              items={[
                ['Comparison Records', <>{fmt(comparison.records)}<div className="cdrv-stat-note">{shareOfCurrent(comparison.records, s.totalRecords)}</div></>],
                ['Comparison Numbers', <>{fmt(comparison.numbers)}<div className="cdrv-stat-note">{shareOfCurrent(comparison.numbers, s.uniqueNumbers)}</div></>],
                ['Comparison Avg Duration', <>{`${comparison.avgDuration}s`}<div className="cdrv-stat-note">{shareOfCurrent(comparison.avgDuration, s.durations.avg)}</div></>],
                ['Comparison Total Duration', <>{`${comparison.totalMinutes} min`}<div className="cdrv-stat-note">{shareOfCurrent(comparison.totalMinutes, totalMinutes)}</div></>],
              ]}
            />
          )}
        </section>
      )}
      <StatCards
        items={[
          ['Total Records Analyzed', fmt(s.totalRecords)],
          ['Unique Numbers Involved', fmt(s.uniqueNumbers)],
          ['Data Timeframe', <>{dateOrNA(s.earliest)}<div className="cdrv-stat-note">Latest Record: {dateOrNA(s.latest)}</div></>],
          [
            'Avg. Call Duration',
            <>
              {`${s.durations.avg}s`}
              <div className="cdrv-stat-note">Total Call Duration: {totalMinutes} min</div>
              <div className="cdrv-stat-note">(Based on {s.durations.count} call records with duration)</div>
            </>,
          ],
        ]}
      />
      <div className="cdrv-grid2">
        <PieCard
          title="Usage Type Distribution"
          data={s.usageTypes}
          offset={0}
          empty="No usage type data."
          onCsv={() => csvOrAlert(`usage_type_dist_${base}.csv`, s.usageTypes.map((e) => [e.name, e.count]), ['Usage Type', 'Count'])}
        />
        <CdrPanel
          className="card"
          data={{ 'data-summary-card': 'Top 10 Call Initiators' }}
          title="Top 10 Call Initiators"
          action={{
            text: 'CSV',
            onClick: () => csvOrAlert(`top_callers_initiators_${base}.csv`, s.topInitiators.map((e) => [e.name, e.count]), ['Caller (Initiator)', 'Call Count']),
          }}
          empty={s.topInitiators.length === 0 ? 'No caller data.' : null}
        >
          <div className="cdrv-chart">
            <ResponsiveContainer width="100%" height="100%">
              <BarChart data={s.topInitiators} layout="vertical" margin={{ left: 40, right: 10 }}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis type="number" allowDecimals={false} fontSize={11} />
                <YAxis type="category" dataKey="name" width={110} fontSize={11} />
                <Tooltip />
                <Bar dataKey="count" name="Initiated Call Count" fill={CHART_PALETTE[1]} isAnimationActive={false} />
              </BarChart>
            </ResponsiveContainer>
          </div>
        </CdrPanel>
        <CdrPanel
          className="card"
          data={{ 'data-summary-card': 'Hourly Call Activity' }}
          title="Hourly Call Activity"
          action={{ text: 'CSV', onClick: () => csvOrAlert(`hourly_call_activity_${base}.csv`, s.hourly.map((e) => [e.name, e.count]), ['Hour', 'Call Count']) }}
          empty={s.hourly.every((h) => h.count === 0) ? 'Not enough data for hourly activity analysis.' : null}
        >
          <HourlyBars data={s.hourly} dataKey="count" name="Calls per Hour" fill={CHART_PALETTE[2]} />
          <p data-peak-hours="">
            <strong>Peak Activity Hours:</strong> {s.peakHours}
          </p>
        </CdrPanel>
        <PieCard
          title="Network Type Distribution"
          data={s.networkTypes}
          offset={3}
          empty="No network type data."
          onCsv={() => csvOrAlert(`network_type_dist_${base}.csv`, s.networkTypes.map((e) => [e.name, e.count]), ['Network Type', 'Count'])}
        />
      </div>
    </div>
  );
}

// "Data Quality": the check of the filtered call records, its score, the
// statistics and the list of issues, with the whole report as JSON.
import { useEffect, useMemo, useRef, useState } from 'react';
import { downloadBlob } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext } from '../cdr';
import {
  dataQualitySteps, filteredIssues, qualityReportJsonSteps, type DataQualityReport, type IssueFilter,
} from './dataQuality';
import { dataQualityOnWorker } from './columnScanClient';
import { ProgressLine, StatTile, ToolsNotice, ToolsSection } from './toolsKit';
import './tools.css';
import { LARGE_RECORD_LIST } from '../base/workSize';

const SHOWN = 200;
const scoreClass = (s: number) => (s >= 80 ? 'tools-good' : s >= 60 ? 'tools-fair' : 'tools-poor');

export function DataQualityView(_props: ViewProps) {
  const { globallyFilteredRecords: records, isLoading } = useCDRContext();
  const [report, setReport] = useState<DataQualityReport | null>(null);
  const [checked, setChecked] = useState<readonly unknown[] | null>(null);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [filter, setFilter] = useState<IssueFilter>({ severity: 'all', type: 'all' });
  const abort = useRef<AbortController | null>(null);
  // A newer list or a closed view ends a check under way (its worker too).
  useEffect(() => () => abort.current?.abort(), [records]);
  const view = useMemo(() => (report ? filteredIssues(report, filter) : null), [report, filter]);

  if (isLoading) return <LoadingSpinner message="Loading data..." />;

  const run = async () => {
    abort.current?.abort();
    const controller = (abort.current = new AbortController());
    setRunning(true);
    setProgress(0);
    try {
      const { signal } = controller;
      const here = () => runSliced(dataQualitySteps(records), { signal, onProgress: setProgress });
      const next = typeof Worker !== 'undefined' && records.length > LARGE_RECORD_LIST
        ? await dataQualityOnWorker(records, { signal, onProgress: setProgress }).catch((e: unknown) => {
          if (signal.aborted) throw e;
          console.warn('Quality check on the worker failed; checking here:', e);
          return here();
        })
        : await here();
      setReport(next);
      setChecked(records);
    } catch (e) {
      if ((e as Error).name !== 'AbortError') console.error('Quality check failed:', e);
    } finally {
      if (abort.current === controller) setRunning(false);
    }
  };

  const exportReport = async () => {
    if (!report || !checked) return;
    const parts: string[] = [];
    await runSliced(qualityReportJsonSteps(checked as typeof records, report, parts));
    downloadBlob(new Blob(parts, { type: 'application/json;charset=utf-8;' }), 'data_quality_report.json');
  };

  const canRun = !running && records.length > 0;
  return (
    <div className="tools-view" data-testid="data-quality-view">
      <div className="tools-section-head">
        <div>
          <h2>Data Quality Checker</h2>
          <p className="muted">Comprehensive data quality analysis and validation</p>
        </div>
        <div className="tools-actions">
          {report && <button type="button" className="btn" onClick={() => void exportReport()}>Export Report</button>}
          <button type="button" className="btn btn-primary" disabled={!canRun} onClick={() => void run()}>{running ? 'Analyzing...' : 'Run Quality Check'}</button>
        </div>
      </div>
      {running && <ProgressLine label="Checking records..." fraction={progress} />}
      {!report ? (
        <ToolsNotice title="Ready to Check Data Quality" text={`Click "Run Quality Check" to analyze ${records.length} records`}>
          <button type="button" className="btn btn-primary" disabled={!canRun} onClick={() => void run()}>Start Analysis</button>
        </ToolsNotice>
      ) : (
        <>
          <div className="tools-cards">
            <div className={`card tools-stat ${scoreClass(report.qualityScore)}`} data-testid="quality-score">
              <div className="tools-stat-label">Quality Score</div>
              <div className="tools-stat-value">{report.qualityScore}%</div>
            </div>
            <StatTile label="Total Records" value={report.totalRecords} />
            <StatTile label="Valid Records" value={report.validRecords} />
            <StatTile label="Issues Found" value={report.totalIssues} />
          </div>
          <ToolsSection title="Quality Statistics">
            <div className="tools-cards">
              <StatTile label="Missing Fields" value={Object.keys(report.statistics.missingFields).length} />
              <StatTile label="Invalid Formats" value={Object.keys(report.statistics.invalidFormats).length} />
              <StatTile label="Duplicates" value={report.statistics.duplicates} />
              <StatTile label="Outliers" value={report.statistics.outliers} />
            </div>
          </ToolsSection>
          <section className="card tools-section" data-testid="quality-issues">
            <div className="tools-section-head">
              <h3>Quality Issues ({view!.total})</h3>
              <div className="tools-actions">
                <select aria-label="Severity" value={filter.severity} onChange={(e) => setFilter((f) => ({ ...f, severity: e.target.value as IssueFilter['severity'] }))}>
                  <option value="all">All</option><option value="error">Errors</option><option value="warning">Warnings</option><option value="info">Info</option>
                </select>
                <select aria-label="Issue type" value={filter.type} onChange={(e) => setFilter((f) => ({ ...f, type: e.target.value as IssueFilter['type'] }))}>
                  <option value="all">All</option><option value="missing">Missing Fields</option><option value="invalid">Invalid Formats</option>
                  <option value="duplicate">Duplicates</option><option value="inconsistent">Inconsistent</option><option value="outlier">Outliers</option>
                </select>
              </div>
            </div>
            {view!.total === 0 ? <p className="muted">No issues found matching the selected filters</p> : (
              <>
                <ul className="tools-issue-list">
                  {view!.shown.slice(0, SHOWN).map((x) => (
                    <li key={x.id} className={`tools-issue tools-issue-${x.severity}`} data-testid="quality-issue">
                      <div className="tools-actions small">
                        <span className="badge">{x.type.toUpperCase()}</span>
                        {x.field && <span>Field: {x.field}</span>}
                        <span className="muted">Record: {x.recordId}</span>
                      </div>
                      <div>{x.description}</div>
                      <div className="small muted">💡 {x.suggestion}</div>
                    </li>
                  ))}
                </ul>
                {view!.total > SHOWN && <p className="small muted">Showing first {SHOWN} of {view!.total} issues. Export to see all.</p>}
              </>
            )}
          </section>
        </>
      )}
    </div>
  );
}

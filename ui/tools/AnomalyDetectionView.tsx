// "Anomaly Detection (AI)": one AI request over a compact summary of the
// busiest numbers, shared handsets and moved SIMs; findings shown as text
// cards with filters, sorting and exports.
import { useMemo, useState } from 'react';
import { isDesktopApp } from '../base/bridge';
import { downloadCSV, downloadJSON, exportExcel } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext, useCdrAnalysis, type BehavioralFingerprint, type DeviceAnalyticsEntry, type SimCardAnalyticsEntry } from '../cdr';
import { estimateTokens, generateAIContent, parseAIError, unwrapJsonFence } from '../online';
import {
  ANOMALY_CSV_HEADERS, anomalyReadyLine, anomalyRows, anomalyStatistics, buildAnomalyDetectionPrompt, buildEntityList, checkAnomalyList, displayedAnomalies,
  evidenceLabel, exportStamp, type AiAnomaly, type AnomalySortField,
} from './anomalyReview';
import { StatTiles, ToolsNotice } from './toolsKit';
import './tools.css';

const SEV_CLASS: Record<string, string> = { High: 'tools-sev-high', Medium: 'tools-sev-medium', Low: 'tools-sev-low' };

const NO_FINGERPRINTS: BehavioralFingerprint[] = [];
const NO_DEVICES: DeviceAnalyticsEntry[] = [];
const NO_SIMS: SimCardAnalyticsEntry[] = [];

export function AnomalyDetectionView(_props: ViewProps) {
  const { isLoading, error: storeError, uploadedFiles, filesToAnalyze } = useCDRContext();
  // Large lists are analysed in slices: the view shows the progress meanwhile.
  const runs = [useCdrAnalysis('behavioralFingerprints'), useCdrAnalysis('deviceAnalyticsData'), useCdrAnalysis('simCardAnalytics')] as const;
  const behavioralFingerprints = runs[0].value ?? NO_FINGERPRINTS;
  const deviceAnalyticsData = runs[1].value ?? NO_DEVICES;
  const simCardAnalytics = runs[2].value ?? NO_SIMS;
  const pending = runs.some((r) => !r.value);
  const [anomalies, setAnomalies] = useState<AiAnomaly[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [note, setNote] = useState('');
  const [tokens, setTokens] = useState<{ input: number; output: number } | null>(null);
  const [analyzedAt, setAnalyzedAt] = useState<Date | null>(null);
  const [search, setSearch] = useState('');
  const [severity, setSeverity] = useState('All');
  const [type, setType] = useState('All');
  const [sort, setSort] = useState<AnomalySortField>('severity');
  const [dir, setDir] = useState<'asc' | 'desc'>('desc');
  const entities = useMemo(() => buildEntityList(behavioralFingerprints, deviceAnalyticsData, simCardAnalytics), [behavioralFingerprints, deviceAnalyticsData, simCardAnalytics]);
  const shown = useMemo(() => displayedAnomalies(anomalies, { search, severity, type, sort, dir }), [anomalies, search, severity, type, sort, dir]);
  const stats = useMemo(() => anomalyStatistics(anomalies), [anomalies]);

  if (isLoading && behavioralFingerprints.length === 0) return <LoadingSpinner message="Loading initial data for analysis..." />;
  if (pending) return <LoadingSpinner message={`Profiling numbers, devices and SIMs... ${Math.round((runs.reduce((s, r) => s + r.progress, 0) / runs.length) * 100)}%`} />;
  let notice = '';
  if (storeError) notice = storeError;
  else if (uploadedFiles.length === 0) notice = 'Please upload CDR files to enable anomaly detection.';
  else if (filesToAnalyze.length === 0) notice = "Please select files in 'Filter Controls' for anomaly detection.";

  const run = async () => {
    setError('');
    setNote('');
    setAnomalies([]);
    setTokens(null);
    setRunning(true);
    const started = performance.now();
    try {
      if (entities.length === 0) {
        setError('Not enough data pattern found to analyze. Please ensure you have data with clear A-Party/B-Party or IMEI fields.');
        return;
      }
      // The prompt carries case data; it is sent, never logged.
      const prompt = buildAnomalyDetectionPrompt(entities);
      const { text } = await generateAIContent({ model: 'gemini-2.5-flash', contents: prompt, responseMimeType: 'application/json' });
      setTokens({ input: estimateTokens(prompt), output: estimateTokens(text ?? '') });
      const { anomalies: list, dropped } = checkAnomalyList(unwrapJsonFence((text ?? '').trim()));
      setAnomalies(list);
      if (dropped > 0) setNote(`${dropped} finding${dropped === 1 ? '' : 's'} of the AI answer had missing fields and ${dropped === 1 ? 'was' : 'were'} left out.`);
      setAnalyzedAt(new Date());
      console.log(`AI anomaly detection finished in ${((performance.now() - started) / 1000).toFixed(1)}s (${estimateTokens(prompt)} / ${estimateTokens(text ?? '')} tokens)`);
    } catch (e) {
      setError(parseAIError(e).userFriendlyMessage);
      setAnomalies([]);
    } finally {
      setRunning(false);
    }
  };

  const guard = (f: () => void) => () => (shown.length === 0 ? window.alert('No anomalies to export.') : f());
  const [firstPara, ...rest] = error.split(/\n\s*\n/);
  // The friendly key message itself says "API key": match the words case-blind so its fix is shown.
  const keyProblem = /API[ _]KEY/i.test(error);

  return (
    <div className="tools-view" data-testid="anomaly-view">
      <h2>Anomaly Detection (AI)</h2>
      <p className="muted">Use Artificial Intelligence to detect suspicious patterns like SIM Boxes, cloning, and unusual behavioral changes.</p>
      {notice ? <p className="tools-warning">{notice}</p> : (
        <>
          {entities.length > 0 && <p data-testid="anomaly-ready">{anomalyReadyLine(entities, deviceAnalyticsData, simCardAnalytics)}</p>}
          <div className="tools-actions">
            <button type="button" className="btn btn-primary" disabled={running} onClick={() => void run()}>{running ? 'Scanning Data...' : 'Run AI Detection'}</button>
          </div>
          {error && (
            <div className="card" role="alert" data-testid="anomaly-error">
              <p><strong>{firstPara}</strong></p>
              {rest.length > 0 && <p>{rest.join('\n\n')}</p>}
              {keyProblem && (
                <div>
                  <strong>📋 Quick Fix:</strong>
                  {isDesktopApp() ? (
                    <p>Go to Settings → Gemini API Key and add your API key. Get one from{' '}
                      <a href="https://aistudio.google.com/app/apikey" target="_blank" rel="noreferrer">Google AI Studio</a>.</p>
                  ) : (
                    <ol><li>Create the file .env in the project root</li><li>Add the line GEMINI_API_KEY=your_key</li><li>Restart dev server and refresh</li></ol>
                  )}
                </div>
              )}
            </div>
          )}
          {running && <ToolsNotice className="card" title="Analyzing patterns..." text="Checking behavioral fingerprints and device usage history." />}
          {!running && !error && !analyzedAt && (
            <ToolsNotice className="card" title="Ready to Analyze"
              text={'Click "Run AI Detection" to scan the currently filtered dataset for anomalies. Results will appear here.'} />
          )}
          {note && <p className="tools-warning" data-testid="anomaly-note">{note}</p>}
          {analyzedAt && !error && (
            <>
              <StatTiles items={[['High Severity', stats.high], ['Medium Severity', stats.medium], ['Low Severity', stats.low], ['Total Anomalies', stats.total]]} />
              <div className="tools-actions">
                <input value={search} placeholder="Search by ID, category, or description..." onChange={(e) => setSearch(e.target.value)} />
                <select value={severity} onChange={(e) => setSeverity(e.target.value)}>
                  <option value="All">All Severities</option><option>High</option><option>Medium</option><option>Low</option>
                </select>
                <select value={type} onChange={(e) => setType(e.target.value)}>
                  <option value="All">All Types</option><option>Number</option><option>IMEI</option><option>SIM</option>
                </select>
                <select value={sort} onChange={(e) => setSort(e.target.value as AnomalySortField)}>
                  <option value="severity">Sort by Severity</option><option value="category">Sort by Category</option><option value="id">Sort by ID</option>
                </select>
                <button type="button" className="btn btn-small" title={dir === 'desc' ? 'Sort Ascending' : 'Sort Descending'} onClick={() => setDir((d) => (d === 'desc' ? 'asc' : 'desc'))}>
                  {dir === 'desc' ? '↓' : '↑'}
                </button>
                <button type="button" className="btn btn-small" onClick={guard(() => downloadCSV(`anomaly_detection_${exportStamp()}.csv`, anomalyRows(shown), ANOMALY_CSV_HEADERS))}>Export as CSV</button>
                <button type="button" className="btn btn-small" onClick={guard(() => void exportExcel(`anomaly_detection_${exportStamp()}.xlsx`, anomalyRows(shown), ANOMALY_CSV_HEADERS))}>Export as Excel</button>
                <button type="button" className="btn btn-small" onClick={guard(() => downloadJSON(`anomaly_detection_${exportStamp()}.json`, {
                  exportDate: new Date().toISOString(), totalAnomalies: shown.length, statistics: stats, anomalies: shown,
                }))}>Export as JSON</button>
              </div>
              <p className="small muted">
                Showing {shown.length} of {anomalies.length} anomalies{search ? ` (filtered by "${search}")` : ''} · Analyzed: {analyzedAt.toLocaleString()}
                {tokens ? ` · Tokens: ${tokens.input} in / ${tokens.output} out` : ''}
              </p>
              <h3>Detected Anomalies ({shown.length})</h3>
              {shown.length === 0 ? (
                <ToolsNotice className="card" title="No Anomalies Match Filters" text="Try adjusting your search or filter criteria." />
              ) : shown.map((a, i) => (
                <article key={`${a.id}-${i}`} className={`card ${SEV_CLASS[a.severity] ?? ''}`} data-testid="anomaly-card">
                  <div className="tools-section-head"><strong>{a.anomalyCategory}</strong><span className="badge">{a.severity} Severity</span></div>
                  <div className="small muted">{a.type}: {a.id}</div>
                  <p>{a.description}</p>
                  {Object.keys(a.supportingData).length > 0 && (
                    <div><strong>Key Evidence:</strong>
                      <ul>{Object.entries(a.supportingData).map(([k, v]) => <li key={k}>{evidenceLabel(k)}: {v}</li>)}</ul>
                    </div>
                  )}
                  {a.suggestedAction && <p><strong>Recommended Action:</strong> {a.suggestedAction}</p>}
                </article>
              ))}
            </>
          )}
        </>
      )}
    </div>
  );
}

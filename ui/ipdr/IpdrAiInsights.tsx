// "AI-Powered IPDR Insights": a statistical summary of the active IPDR list
// sent to the AI model; its findings shown as cards to search, filter and export.
import { useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { Heading, Notice, Tiles } from './IpdrFrame';
import { formatBytesOrNA, recordVolume } from './ipdrFormat';
import { useIPDRContext } from './IPDRContext';
import { dataKeyLabel, fetchIpdrInsights, insightMatches, INSIGHTS_CSV_HEADERS, insightsCsvRows, orderInsights, type IpdrAiInsight } from './ipdrInsights';
import { addUsers } from './ipdrAnalyses';
import { utcDate } from './ipdrTable';
import './ipdr.css';

const SEVERITIES = ['High', 'Medium', 'Low'];

export function IpdrAiInsights(_props: ViewProps) {
  const { filteredIPDRRecords, uploadedIPDRFiles, isLoading } = useIPDRContext();
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [insights, setInsights] = useState<IpdrAiInsight[] | null>(null);
  const [expanded, setExpanded] = useState<Set<number>>(new Set());
  const [search, setSearch] = useState('');
  const [severity, setSeverity] = useState('All');
  const stats = useMemo(() => {
    let volume = 0;
    const users = new Set<string>();
    const ips = new Set<string>();
    for (const r of filteredIPDRRecords) {
      volume += recordVolume(r);
      addUsers(users, r);
      if (r.publicIP !== undefined) ips.add(r.publicIP);
      if (r.serverIP !== undefined) ips.add(r.serverIP);
    }
    return { volume: filteredIPDRRecords.length ? volume : undefined, users: users.size, ips: ips.size };
  }, [filteredIPDRRecords]);
  const shown = useMemo(
    () => orderInsights((insights ?? []).filter((i) => insightMatches(i, search) && (severity === 'All' || i.severity === severity))),
    [insights, search, severity],
  );
  if (isLoading && filteredIPDRRecords.length === 0) return <LoadingSpinner message="Loading IPDR data for AI analysis..." />;
  if (uploadedIPDRFiles.length === 0) return <Notice text="Please upload IPDR files to enable AI-powered insights." />;

  const run = async () => {
    if (filteredIPDRRecords.length === 0) {
      setError('No IPDR data available to analyze. Please check your filters or upload files.');
      return;
    }
    setError(null);
    setInsights(null);
    setExpanded(new Set());
    setRunning(true);
    try {
      setInsights(await fetchIpdrInsights(filteredIPDRRecords));
    } catch (e) {
      setInsights([]);
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setRunning(false);
    }
  };
  const counts = SEVERITIES.map((s) => [s, (insights ?? []).filter((i) => i.severity === s).length] as const);
  const toggle = (i: number) => setExpanded((e) => {
    const next = new Set(e);
    if (next.has(i)) next.delete(i);
    else next.add(i);
    return next;
  });

  return (
    <div className="ipdr-view" data-testid="ipdr-ai-insights">
      <Heading title="AI-Powered IPDR Insights" sub="Leverage Gemini AI to uncover hidden patterns, anomalies, and suspicious activities in IPDR data.">
        <button type="button" className="btn btn-primary" disabled={running || filteredIPDRRecords.length === 0} onClick={() => void run()}>
          {running ? 'Analyzing...' : 'Generate AI Insights'}
        </button>
      </Heading>
      <p className="ipdr-hint">Note: AI insights are based on data analysis and should be cross-verified with additional investigation.</p>
      <Tiles items={[
        ['Total Records', filteredIPDRRecords.length.toLocaleString()], ['Total Data Volume', formatBytesOrNA(stats.volume)],
        ['Unique Users', stats.users.toLocaleString()], ['Unique IPs', stats.ips.toLocaleString()],
      ]} />
      {running ? (
        <div className="card ipdr-notice"><p>AI is analyzing IPDR data...</p><p className="ipdr-hint">This may take a few moments depending on data size.</p></div>
      ) : error ? (
        <div className="card ipdr-error" role="alert"><h3>Analysis Error</h3><p>{error}</p></div>
      ) : insights === null ? (
        <div className="card ipdr-notice">
          <h3>Ready for AI Analysis</h3>
          <p>Click "Generate AI Insights" to get AI-powered analysis of the current IPDR data.</p>
          {filteredIPDRRecords.length === 0 && <p className="ipdr-hint">No IPDR records currently loaded or matching filters for analysis</p>}
        </div>
      ) : insights.length === 0 ? (
        <div className="card ipdr-notice"><h3>Analysis Complete</h3><p>No specific anomalies or major insights were flagged in the current dataset.</p></div>
      ) : (
        <div className="card">
          <div className="ipdr-toolbar">
            <h3>AI Analysis Results ({shown.length} of {insights.length} insights)</h3>
            <div className="ipdr-actions">
              {counts.filter(([, n]) => n > 0).map(([s, n]) => <span key={s} className={`ipdr-badge ipdr-sev-${s}`}>{n} {s}</span>)}
              <button type="button" className="btn btn-small" onClick={() => downloadCSV(`ai_ipdr_insights_${utcDate()}.csv`, insightsCsvRows(insights), INSIGHTS_CSV_HEADERS)}>
                Export Insights
              </button>
            </div>
          </div>
          <div className="ipdr-filter-fields">
            <label>Search Insights<input type="text" placeholder="Search insights..." value={search} onChange={(e) => setSearch(e.target.value)} /></label>
            <label>Filter by Severity
              <select value={severity} onChange={(e) => setSeverity(e.target.value)}>
                <option value="All">All Severities</option>
                {SEVERITIES.map((s) => <option key={s} value={s}>{s} Severity</option>)}
              </select>
            </label>
          </div>
          {shown.length === 0 ? <p className="ipdr-hint">No insights match the current filters.</p> : shown.map((i, n) => (
            <div key={n} className={`card ipdr-insight sev-${String(i.severity)}`} data-testid="ipdr-insight" onClick={() => toggle(n)}>
              <div className="ipdr-toolbar">
                <strong>{i.title ?? ''}</strong>
                <span className={`ipdr-badge ipdr-sev-${String(i.severity)}`}>{i.severity ?? ''}</span>
              </div>
              <p>{i.description ?? ''}</p>
              {expanded.has(n) && (
                <div>
                  <h4>Entities Involved:</h4>
                  <div className="ipdr-chips">{(Array.isArray(i.entitiesInvolved) ? i.entitiesInvolved : []).map((e, k) => <span key={k} className="ipdr-chip">{String(e)}</span>)}</div>
                  {i.supportingData && typeof i.supportingData === 'object' && (
                    <>
                      <h4>Supporting Data:</h4>
                      <ul className="ipdr-list">{Object.entries(i.supportingData).map(([k, v]) => <li key={k}>{dataKeyLabel(k)}: {String(v)}</li>)}</ul>
                    </>
                  )}
                  <h4>Suggested Action:</h4>
                  <p>{i.suggestedAction ?? ''}</p>
                </div>
              )}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

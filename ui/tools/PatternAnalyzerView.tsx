// "Pattern Analyzer": relationships per pair of numbers from the filtered
// calls and all SMS, graded, filtered and grouped into clusters.
import { useMemo, useState } from 'react';
import { formatEpochDateTime } from '../base/dateUtils';
import { downloadCSV, downloadJSON } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext, type CdrRecord } from '../cdr';
import { useSMSContext, type SmsRecord } from '../sms';
import { patternsOnWorker } from './columnScanClient';
import {
  communicationPatternSteps, filterPatterns, findClusterSteps, type CommunicationCluster, PATTERN_CSV_HEADERS, patternStatistics, readMinimum, type CommunicationPattern,
  type PatternFilter,
} from './communicationPatterns';
import { ProgressLine, StatTile, ToolsSection, ToolsTable, type ToolsColumn } from './toolsKit';
import { useStepsResult } from './useStepsResult';
import { useWorkerResult } from './useWorkerResult';
import './tools.css';
import { LARGE_RECORD_LIST } from '../base/workSize';

const SHOWN = 100;
// eslint-disable-next-line require-yield
function* noClusters(): Generator<number, CommunicationCluster[], void> {
  return [];
}

/**
 * The patterns of the calls and SMS: in slices here for a small store, on the
 * tools' worker for a large one (in slices here where no worker starts); a
 * newer list or a closed view ends the run under way.
 */
function usePatterns(cdr: readonly CdrRecord[], sms: readonly SmsRecord[]): { value: CommunicationPattern[] | null; progress: number } {
  const offThread = typeof Worker !== 'undefined' && cdr.length + sms.length > LARGE_RECORD_LIST;
  return useWorkerResult(offThread, () => communicationPatternSteps(cdr, sms), (o) => patternsOnWorker(cdr, sms, o), 'Pattern analysis', [cdr, sms]);
}

const cap = (s: string) => s[0].toUpperCase() + s.slice(1);
const time = (t: number | null) => (t === null ? 'N/A' : formatEpochDateTime(t));
const PATTERN_COLUMNS: ToolsColumn<CommunicationPattern>[] = [
  { label: 'A-Party', cell: (p) => p.aparty }, { label: 'B-Party', cell: (p) => p.bparty }, { label: 'Calls', cell: (p) => p.callCount },
  { label: 'SMS', cell: (p) => p.smsCount }, { label: 'Total', cell: (p) => p.totalInteractions }, { label: 'Avg Duration', cell: (p) => `${Math.round(p.avgCallDuration)}s` },
  { label: 'Strength', cell: (p) => cap(p.relationshipStrength) }, { label: 'Frequency', cell: (p) => cap(p.communicationFrequency) },
];

export function PatternAnalyzerView(_props: ViewProps) {
  const { globallyFilteredRecords, isLoading } = useCDRContext();
  const { allSMSRecords, isLoading: smsLoading } = useSMSContext();
  const [minText, setMinText] = useState('3');
  const [strength, setStrength] = useState<PatternFilter['strength']>('all');
  const [frequency, setFrequency] = useState<PatternFilter['frequency']>('all');
  const [showClusters, setShowClusters] = useState(true);
  const [format, setFormat] = useState<'csv' | 'json'>('csv');
  const { value: patterns, progress } = usePatterns(globallyFilteredRecords, allSMSRecords);
  const min = readMinimum(minText);
  const filtered = useMemo(() => (patterns ? filterPatterns(patterns, { minInteractions: min, strength, frequency }) : []), [patterns, min, strength, frequency]);
  const { value: found } = useStepsResult(() => (showClusters ? findClusterSteps(filtered) : noClusters()), [filtered, showClusters], true);
  const clusters = found ?? [];
  const stats = patternStatistics(filtered, clusters.length);

  if (isLoading || smsLoading) return <LoadingSpinner message="Analyzing communication patterns..." />;

  const exportPatterns = () => {
    if (filtered.length === 0) return window.alert('No patterns to export');
    if (format === 'json') return downloadJSON('communication_patterns.json', filtered);
    downloadCSV('communication_patterns.csv', filtered.map((p: CommunicationPattern) => [
      p.aparty, p.bparty, p.callCount, p.smsCount, p.totalInteractions, Math.round(p.avgCallDuration), time(p.firstContact), time(p.lastContact),
      p.relationshipStrength, p.communicationFrequency,
    ]), PATTERN_CSV_HEADERS);
  };

  return (
    <div className="tools-view" data-testid="pattern-analyzer-view">
      <div className="tools-section-head">
        <div>
          <h2>Communication Pattern Analyzer</h2>
          <p className="muted">Analyze communication relationships, clusters, and patterns</p>
          <p className="small muted">
            A CDR counts as a call or an SMS by its usage type (data sessions are no interaction); the SMS files add their messages. A number is one
            number however the files spell it (8801711... and 01711...), and a call or SMS held in both parties' CDR files is counted once.
          </p>
        </div>
        <div className="tools-actions">
          <select aria-label="Export format" value={format} onChange={(e) => setFormat(e.target.value as 'csv' | 'json')}>
            <option value="csv">CSV</option><option value="json">JSON</option>
          </select>
          <button type="button" className="btn" disabled={filtered.length === 0} onClick={exportPatterns}>Export</button>
        </div>
      </div>
      {!patterns ? <ProgressLine label="Analyzing communication patterns..." fraction={progress} /> : (
        <>
          <div className="tools-cards">
            <StatTile label="Total Patterns" value={stats.total} />
            <StatTile label="Strong Relationships" value={stats.strong} />
            <StatTile label="Avg Interactions" value={stats.avgInteractions} />
            <StatTile label="Clusters Detected" value={stats.clusters} />
          </div>
          <section className="card tools-actions">
            <label>Min Interactions <input type="number" min={1} value={minText} onChange={(e) => setMinText(e.target.value)} style={{ width: '5rem' }} /></label>
            <label>Relationship Strength{' '}
              <select value={strength} onChange={(e) => setStrength(e.target.value as PatternFilter['strength'])}>
                <option value="all">All</option><option value="strong">Strong</option><option value="moderate">Moderate</option><option value="weak">Weak</option>
              </select>
            </label>
            <label>Frequency{' '}
              <select value={frequency} onChange={(e) => setFrequency(e.target.value as PatternFilter['frequency'])}>
                <option value="all">All</option><option value="daily">Daily</option><option value="weekly">Weekly</option><option value="monthly">Monthly</option><option value="occasional">Occasional</option>
              </select>
            </label>
            <label><input type="checkbox" checked={showClusters} onChange={(e) => setShowClusters(e.target.checked)} /> Show Communication Clusters</label>
          </section>
          {showClusters && (
            <ToolsSection title={<>Communication Clusters ({clusters.length})</>} testId="pattern-clusters">
              <div className="tools-two">
                {clusters.slice(0, 50).map((c) => (
                  <div key={c.id} className="card" data-testid="pattern-cluster">
                    <div className="tools-section-head"><span className="badge">{c.clusterType.toUpperCase()}</span><span className="small">{c.members.length} members</span></div>
                    <div className="small">{c.totalInteractions} interactions</div>
                    <div className="small muted">Members: {c.members.slice(0, 10).join(', ')}{c.members.length > 10 ? ` ...and ${c.members.length - 10} more` : ''}</div>
                  </div>
                ))}
              </div>
              {clusters.length > 50 && <p className="small muted">Showing the 50 largest of {clusters.length} clusters. Export to see all patterns.</p>}
            </ToolsSection>
          )}
          <ToolsSection testId="pattern-table" title={`Communication Patterns (${filtered.length})`}>
            <ToolsTable rows={filtered.slice(0, SHOWN)} rowKey={(p) => `${p.aparty}|${p.bparty}`} columns={PATTERN_COLUMNS} />
            {filtered.length > SHOWN && <p className="small muted">Showing first {SHOWN} of {filtered.length} patterns. Export to see all.</p>}
          </ToolsSection>
        </>
      )}
    </div>
  );
}

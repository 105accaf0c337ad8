// "Suspicious Patterns (AI)": an AI review of a sample of the filtered LAC
// records.
import { useState } from 'react';
import { MessageSquare, Phone, Smartphone, TriangleAlert } from 'lucide-react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { supportingLabel } from '../online';
import { patternIcon, reviewLacPatterns, supportingValue, type LacAnomaly } from './aiPatterns';
import { useLACContext } from './LACContext';
import { useLacGate } from './lacViewKit';

const ICONS = { sms: MessageSquare, device: Smartphone, call: Phone, generic: TriangleAlert };

function AnomalyCard({ a }: { a: LacAnomaly }) {
  const Icon = ICONS[patternIcon(a.patternType)];
  const data = a.supportingData ? Object.entries(a.supportingData) : [];
  return (
    <article className={`card lacv-ai-card sev-${a.severity}`} data-testid="ai-card">
      <div className="lacv-ai-head">
        <Icon size={18} aria-hidden="true" />
        <span>{a.patternType}</span>
        <span className={`badge lacv-sev lacv-sev-${a.severity}`}>{a.severity}</span>
      </div>
      <div><strong>Entity:</strong> {a.entityId}</div>
      {a.lacCellId && <div><strong>LAC-Cell ID:</strong> {a.lacCellId}</div>}
      <p style={{ margin: 0 }}>{a.description}</p>
      {data.length > 0 && (
        <>
          <strong className="small">Supporting Data:</strong>
          <dl>{data.map(([k, v]) => <div key={k} style={{ display: 'contents' }}><dt>{supportingLabel(k)}:</dt><dd>{supportingValue(v)}</dd></div>)}</dl>
        </>
      )}
    </article>
  );
}

export function SuspiciousPatternView(_props: ViewProps) {
  const gate = useLacGate();
  const { filteredLACRecords, isLoading } = useLACContext();
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<LacAnomaly[] | null>(null);
  const [error, setError] = useState('');
  if (gate) return gate;
  const hasRecords = filteredLACRecords.length > 0;

  const analyze = async () => {
    setRunning(true);
    setError('');
    setResult(null);
    try {
      const r = await reviewLacPatterns(filteredLACRecords);
      if (r.ok) setResult(r.anomalies);
      else setError(r.message);
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="lacv-view" data-testid="lac-ai-view">
      <h2>Suspicious Pattern Detection (AI Analysis)</h2>
      <p className="muted">
        This tool leverages AI to analyze a sample of the currently filtered LAC/Cell data, highlighting suspicious patterns such as high SMS
        volume, rapid SIM/IMEI changes, or frequent short calls within the same Cell ID.
      </p>
      <div className="lacv-actions" style={{ marginTop: 0 }}>
        <button type="button" className="btn btn-primary" disabled={running || isLoading || !hasRecords} onClick={() => void analyze()}>
          {running ? 'AI Analyzing...' : 'Analyze Patterns with AI'}
        </button>
      </div>
      {!hasRecords && <p className="lacv-warning">No LAC/Cell data currently available for analysis. Please select files or adjust global filters.</p>}
      {running && <LoadingSpinner message="AI is processing LAC/Cell data... This might take a moment." />}
      {error && (
        <div className="card" role="alert" data-testid="ai-error">
          <h3 style={{ marginTop: 0 }}>AI Analysis Error</h3>
          <p className="lacv-error">{error}</p>
        </div>
      )}
      {!running && !error && result === null && hasRecords && (
        <p className="muted">Click "Analyze Patterns with AI" to begin the analysis based on the current data sample.</p>
      )}
      {result && result.length === 0 && <p className="lacv-warning">AI analysis complete. No specific suspicious patterns were flagged in the data sample.</p>}
      {result && result.length > 0 && (
        <section className="lacv-dialog">
          <h3 style={{ margin: 0 }}>AI Analysis Insights ({result.length}):</h3>
          {result.map((a, i) => <AnomalyCard key={i} a={a} />)}
        </section>
      )}
    </div>
  );
}

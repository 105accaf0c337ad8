// The AI suspicious-activity review of a statement store, the frame of the
// Nagad and bKash views. One request per click; the findings are shown as
// cards, every text as text.
import { useState } from 'react';
import { AlertTriangle, Info, ShieldAlert } from 'lucide-react';
import { supportingLabel } from '../online';
import { runSuspiciousActivityReview, supportingValue, type MfsSuspiciousInsight } from './suspiciousActivity';
import './mobileMoney.css';

/** The view's texts, the same for every service but its name. */
function textsOf(service: string) {
  return {
    heading: `${service} Suspicious Activity Detection (AI)`,
    intro: `Utilize AI to identify potentially suspicious transaction patterns in ${service} data.`,
    noRecordsError: `No ${service} transaction data available to analyze. Please check your filters or upload files.`,
    processing: `AI is processing ${service} transactions... This may take a few moments.`,
    noFiltered: `No ${service} records currently available for analysis. Check global filters or select files.`,
    loading: `Loading ${service} data...`,
    noFiles: `Please upload ${service} statement files to enable AI-powered suspicious activity detection.`,
  };
}

const SEVERITY_ICON = { High: ShieldAlert, Medium: AlertTriangle, Low: Info } as const;

function InsightCard({ insight }: { insight: MfsSuspiciousInsight }) {
  const Icon = SEVERITY_ICON[insight.severity];
  return (
    <article className={`card mm-insight mm-insight-${insight.severity.toLowerCase()}`} data-testid="mm-insight">
      <h4><Icon size={18} aria-hidden="true" /> {insight.title}</h4>
      <p>{insight.description}</p>
      <span className={`mm-severity mm-severity-${insight.severity.toLowerCase()}`}>Severity: {insight.severity}</span>
      {insight.entitiesInvolved.length > 0 && (
        <div className="mm-insight-part">
          <strong>Entities Involved:</strong>
          <span className="mm-chips">{insight.entitiesInvolved.map((e, i) => <span key={i} className="mm-chip">{e}</span>)}</span>
        </div>
      )}
      {insight.supportingData && Object.keys(insight.supportingData).length > 0 && (
        <div className="mm-insight-part">
          <strong>Supporting Data:</strong>
          <ul>{Object.entries(insight.supportingData).map(([k, v]) => <li key={k}>{supportingLabel(k)}: {supportingValue(v)}</li>)}</ul>
        </div>
      )}
      {insight.suggestedAction && (
        <div className="mm-insight-part"><strong>Suggested Action:</strong> <span>{insight.suggestedAction}</span></div>
      )}
    </article>
  );
}

export function SuspiciousActivityReview({ service, testId, fileCount, recordCount, isLoading, buildPrompt }: {
  /** The service's name as the texts spell it ("Nagad", "bKash"). */
  service: string;
  testId: string; fileCount: number; recordCount: number; isLoading: boolean; buildPrompt: () => string;
}) {
  const texts = textsOf(service);
  const [running, setRunning] = useState(false);
  const [insights, setInsights] = useState<MfsSuspiciousInsight[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  if (fileCount === 0) return <div className="mm-view mm-empty"><p>{isLoading ? texts.loading : texts.noFiles}</p></div>;

  const run = async () => {
    if (recordCount === 0) {
      setError(texts.noRecordsError);
      return;
    }
    setError(null);
    setInsights(null);
    setRunning(true);
    const result = await runSuspiciousActivityReview(buildPrompt());
    setRunning(false);
    if (result.ok) setInsights(result.insights);
    else {
      setError(result.message);
      setInsights([]);
    }
  };

  return (
    <div className="mm-view" data-testid={testId}>
      <div className="mm-toolbar">
        <div>
          <h2>{texts.heading}</h2>
          <p className="mm-sub">{texts.intro}</p>
          <p className="mm-sub"><em>Note: AI insights are based on a summary of the currently filtered data and should be cross-verified.</em></p>
        </div>
        <button type="button" className="btn btn-primary" disabled={running || recordCount === 0} onClick={() => void run()}>
          {running ? 'AI Analyzing...' : `Analyze ${recordCount} Transactions`}
        </button>
      </div>
      {error && (
        <div className="mm-error" role="alert">
          <strong>AI Analysis Error</strong>
          <p>{error}</p>
        </div>
      )}
      {running && <p className="mm-sub" role="status">{texts.processing}</p>}
      {!running && insights === null && !error && recordCount > 0 && (
        <p className="mm-sub">Click "Analyze Transactions" to initiate AI-powered suspicious activity detection.</p>
      )}
      {recordCount === 0 && <p className="mm-empty-inline">{texts.noFiltered}</p>}
      {!running && insights !== null && insights.length === 0 && !error && (
        <p className="mm-empty-inline" role="status">AI analysis complete. No specific suspicious activities were flagged by the AI in this dataset.</p>
      )}
      {insights !== null && insights.length > 0 && (
        <section>
          <h3>AI-Detected Suspicious Activities ({insights.length}):</h3>
          <div className="mm-insights">{insights.map((x, i) => <InsightCard key={i} insight={x} />)}</div>
        </section>
      )}
    </div>
  );
}
